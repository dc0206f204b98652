#pragma once
// The "Main Setting    " tab of the 3500 settings view: the meter's main settings
// in a grid of four column groups (CONFIG, ETC, COMMUNICATION, CLOUD), four live
// values in a small status grid, and the Read, Write and firmware buttons.
//
// The page redraws from the register image when reply tag 32 of its device reaches
// 3 (timer 9121, once a second) and its status grid every 300 ms (timer 9091). An
// edit changes only the device's entry of SettingCache3500 (and, for the wiring, the
// first feeder record in the image); Write sends the grid's texts.

#include <QTimer>
#include <memory>
#include <initializer_list>
#include <span>
#include <vector>

#include "settings/SettingBlock3500.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"
#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3500_MAIN = 9121,    // 1000 ms: waits for reply tag 32
    TIMER_SETTING_MAIN_STATUS = 9091,  // 300 ms: the status grid
};

// Reply tags of the 3500 settings pages.
enum : int {
    TAG_3500_FACTORY = 18,
    TAG_3500_WRITE_DONE = 20,
    TAG_3500_MAIN = 32,
    TAG_3500_FEEDER = 33,
};

// One row of a column group of the main settings grid: the name cell at (row, col),
// the value cell at (row, col + 1), the setting it shows and, in the ETC group, its
// unit. The 3500 and 3512 pages differ in their tables of these.
enum class MainCellPart { Settings, Names, Mac, Password };
struct MainSettingCell {
    int row;
    int col;
    const char* caption;
    const char* field;  // label of the row in Setting3500Fields / Setting3500NameFields
    MainCellPart part = MainCellPart::Settings;
    const char* unit = nullptr;
};

// The COMMUNICATION and CLOUD groups, alike on the 3500 and 3512 pages, and a page's
// table of cells made of parts.
std::span<const MainSettingCell> MainCommCloudCells();
std::vector<MainSettingCell> JoinMainCells(std::initializer_list<std::span<const MainSettingCell>> parts);

// The rows of the small status grid of the 3500/3512 settings pages, from the first
// registers of the device's image.
enum class MeterStatusRow {
    Temp,            // register 1 signed / 10, "%.1f " and the degree sign with "C" (the 3500 page)
    TempCelsius,     // register 1 signed / 10, "%.1f " and the one-character Celsius sign
    Di1,             // register 8 bit 0: "ON" / "OFF"
    Frequency,       // register 2 / 100, "%.1f Hz"
    Version,         // register 3, "%X.%02X" of its bytes
    VersionDecimal,  // register 3, "%d.%02d" of its bytes (the older single-page view)
};
void ShowMeterStatus(CGridCtrl* grid, int device, std::span<const MeterStatusRow> rows);

// What the grids of the 3500 and 3512 main pages differ in besides their cells.
struct MainGridText {
    int row, col;
    const char* text;
};
using MainColGroup = orvi::SettingColGroup;
struct MainPageLayout {
    int cols;
    std::span<const char* const> headers;
    std::span<const int> nameCols;               // read-only, in the name colour
    int demandFirst, demandLast;                 // rows of Demand Time and the alarm levels
    std::span<const std::pair<int, int>> greenCells;
    std::span<const std::pair<int, int>> readOnlyCells;
    std::span<const MainColGroup> groups;
    std::span<const char* const> statusNames;    // the status grid's rows
    std::span<const MeterStatusRow> statusRows;
    std::span<const MainGridText> placeholders;  // texts until the first refresh
    std::span<const char* const> unsetChoices;   // choice cells left empty until the first refresh
    // The help pictures: the PF Sign row shows picture A, rows 2 to helpLastRow and
    // 10 to 12 hide it; row 1 hides picture B outside columns 2 to lastCol.
    int pfSignRow, helpLastRow, lastCol;
    int firmwareVersionRow;  // of the status grid, for the firmware upload
    std::span<const orvi::SettingGate> gates;    // the choices that close other cells
};

class CDlgSettingORVI3500_Sheet_Main : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kRows = 19;
    static constexpr int kCols = 9;
    static constexpr int kFeederTableStart = 20240;
    static constexpr int kFeederTableRegs = 1080;

    explicit CDlgSettingORVI3500_Sheet_Main(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_Sheet_Main() override;

    CGridCtrl* m_gridSettings = nullptr;  // control 1221
    CGridCtrl* m_gridStatus = nullptr;    // control 1222
    QLabel* m_picHelpA = nullptr;         // 1228, the PF Sign help picture
    QLabel* m_picHelpB = nullptr;         // 1229, never shown on this page
    int m_nTimeZoneMinutes[38] = {};
    orvi::SettingBlock3500Names m_names{};  // the names part as last refreshed

    void OnInitDialog() override;
    // Timer ticks by id (9121, 9091).
    void OnTimer(int id) override;

    void RefreshMainSettings();
    void UpdateStatusGrid();
    // Begin- and end-edit of a cell of the settings grid.
    virtual void OnGridEdit(int row, int col);
    void OnGridClick(int row, int col);
    void OnRead() override;
    void OnWrite() override;

protected:
    // A page with its own table of cells, value columns and grid layout (the 3512 page).
    CDlgSettingORVI3500_Sheet_Main(std::span<const MainSettingCell> cells, std::span<const int> valueCols,
                                   const MainPageLayout& layout, QWidget* parent);
    const MainSettingCell* FindCell(int row, int valueCol) const;
    // The text of a value cell that is not a plain setting (Mac Address, Password).
    virtual QString SpecialCellText(const MainSettingCell& cell, const orvi::SettingBlock3500Main& settings) const;
    // Stores one value cell's text into the decoded block of its part; a device
    // text the cell shows as read keeps the words of the read block.
    static void StoreCellText(const MainSettingCell& cell, const QString& text, orvi::SettingBlock3500Names& names,
                              orvi::SettingBlock3500Main& settings, const orvi::SettingBlock3500Names& readNames,
                              const orvi::SettingBlock3500Main& readSettings);
    // Before a Write: false (with a message) when a cell holds what cannot be
    // written: a typed text with characters CP949 lacks, a negative Feeder Count.
    bool CheckWritableCells() const;

    std::span<const MainSettingCell> m_cells;
    std::span<const int> m_valueCols;
    const MainPageLayout& m_layout;

    void BuildMainSettingGrids();
    void FillInitialMainSettings();
    void SetComboCell(int row, int col, const orvi::ChoiceList& list, int index);
    void DisableCell(int row, int col);
    void EnableCell(int row, int col, bool green = false);
    void SetReadOnly(int row, int col, bool readOnly);
    int ChoiceIndexAt(int row, int col, const orvi::ChoiceList& list) const;
    // The row rules of the choices that grey out other rows: the layout's gates (all,
    // or those of the choice at row, col) and the DHCP rule.
    void ApplyGates(int row = -1, int col = -1);
    virtual void ApplyDhcpRule();
    virtual void ApplyRowRules();
    // The grid's texts over the blocks held in the register image.
    virtual void CollectWriteBlocks(orvi::SettingBlock3500Names& names, orvi::SettingBlock3500Main& settings) const;
    // The registers of the cells whose text is not what the image shows (the user
    // changed them); the rest of the Write's blocks go back as the image holds them.
    orvi::RegisterSet ChangedRegisters() const;
    // A password typed since the last Read: its cell shows asterisks only, so the
    // typed text lives in the page's cache, which a redraw that keeps typed cells keeps.
    bool m_passwordTyped = false;

private:
};
