#pragma once
// The cloud partner page of the 3500 and 3512 settings views: frequency, voltage
// type, the LAN addresses with DHCP and the cloud identifiers (Site ID, Device ID,
// serial number, sampling period), with a small status grid and Read and Write.
//
// The settings views hold one of these for their device without giving it a tab;
// a host that shows it calls OnInitDialog like for the other pages. The page keeps
// no block of its own: it refreshes from the register image into the device's
// SettingCache3500 entry, and its edits go to that entry.

#include <QStringList>
#include <QTimer>

#include "settings/SettingPage.h"

class CDlgSettingORVI3500_Sheet_Vasqual : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kRows = 14;
    explicit CDlgSettingORVI3500_Sheet_Vasqual(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_Sheet_Vasqual() override;

    CGridCtrl* m_gridSettings = nullptr;  // control 1221
    CGridCtrl* m_gridStatus = nullptr;    // control 1222

    void OnInitDialog() override;
    void OnTimer(int id) override;  // 9121, 9091
    void RefreshSettings();
    void UpdateStatusGrid();
    void OnGridEndEdit(int row, int col);
    void OnRead() override;
    void OnWrite() override;
    // Greys rows 4-9 for DHCP "Used"; otherwise rows 4-6, 8, 9 are editable again.
    void ApplyDhcpRule(int dhcpIndex);

private:
    void BuildGrids();
    void SetComboCell(int row, const QStringList& list, int index);
};
