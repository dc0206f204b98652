#pragma once
// The "Feeder Setting  " tab of the 3500 settings view: the 54 feeder setting
// records of the meter as they stand in the register image, one row per feeder.
// Every edit goes straight back into the image; the main page's Read fetches the
// table (reply tag 33) and its Write sends it. A CT input channel may serve one
// feeder slot only: channel lists mark the channels in use with "(used)", and
// choosing one of those stores "None".
//
// The 3512 feeder page (12 feeders, 12 channels, one more column) derives from
// this page and shares its lists, wiring rules and channel checks.

#include <QString>
#include <QTimer>
#include <vector>

#include "settings/FeederSettingRecords.h"
#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3500_FEEDER = 9122,  // 1000 ms: waits for reply tag 33
    FEEDER_TAG_3500 = 33,
};

namespace orvi {
struct SettingField;
}

class CDlgSettingORVI3500_Sheet_Feeder : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_Sheet_Feeder(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_Sheet_Feeder() override;

    CGridCtrl* m_grid = nullptr;  // control 1137
    int m_nTag = FEEDER_TAG_3500;
    int m_nTick = 0;

    void OnInitDialog() override;
    void OnTimer(int id) override;
    bool IsTimerRunning() const { return CSettingPage::IsTimerRunning(TIMER_SETTING_3500_FEEDER); }

    // The text stored in the edited cell goes into the record of its row.
    void OnGridEndEdit(int row, int col);
    virtual void RefreshFeederGrid();
    virtual void RebuildChannelLists();
    void BuildChannelChoices(int row, int col, int ownChannel);

    // 1 when no record of the device's 54 uses the channel as #1, #2 or #3, else -1.
    int IsFeederChannelFree(int channel) const;
    // The channel number of a text of the plain channel list; 0 when the text is in
    // no entry or the channel is in use.
    int FindChannelChoice(const QString& text) const;
    void DisableGridCell(int row, int col);
    void EnableGridCell(int row, int col);
    void SetComboCell(int row, int col, const std::vector<QString>& list, int index, const QString& placeholder);

    // The explanation shown over a header cell of row 0; empty when it has none.
    virtual QString HeaderTooltip(int col) const;

    int FeederCount() const { return m_nFeeders; }
    int ChannelCount() const { return m_nChannels; }

protected:
    CDlgSettingORVI3500_Sheet_Feeder(int feeders, int channels, QWidget* parent);

    virtual void BuildFeederGrid();
    // The columns that differ between the 3500 and the 3512 page; the rest are
    // shared. Returns true when the edit needs the channel lists rebuilt.
    virtual bool EditColumn(int row, int col, orvi::FeederSetting3500Record& rec, const QString& text);
    // The field that checks a typed or pasted number of the column; nullptr for the
    // columns of lists (their cells take the entries they list).
    virtual const orvi::SettingField* TypedColumnField(int col) const;
    bool EditSharedColumn(int row, int col, orvi::FeederSetting3500Record& rec, const QString& text);
    void ApplyWiringRefresh(int row, const orvi::FeederSetting3500Record& rec);
    // The cells the 3500 and 3512 rows show alike: the channels, the list columns and
    // the demand cells, which lie from ocLevelCol on (OC level, target demand, demand
    // alarm, DO id, DO point). The CT primary, rated and starting currents are the page's.
    void ShowCommonCells(int row, const orvi::FeederSetting3500Record& rec, int ocLevelCol);
    void ApplyWiringEdit(int row, orvi::FeederSetting3500Record& rec);
    // Starting current: below 0.001 stores 0 and shows "0.000".
    void EditStartingCurrent(int row, int col, orvi::FeederSetting3500Record& rec, const QString& text);
    void SetListCell(int row, int col, const orvi::ChoiceList& list, int index, const char* placeholder);
    void FinishGridLayout();
    bool eventFilter(QObject* watched, QEvent* event) override;

    int Device() const;
    int ListIndex(const QString& text, const orvi::ChoiceList& list) const;

    const int m_nFeeders;
    const int m_nChannels;
    std::vector<QString> m_channelList;   // "None", "01-1" ... plain
    std::vector<bool> m_used;              // index = channel number

private:
};
