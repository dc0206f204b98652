#pragma once
// "Device Add/Remove": one table row per configured device with its name,
// type, default setting file and whether it is read at start-up, whether
// trends are recorded and at which storage cycle, and whether the protocol log
// is saved to a file. Devices are added at the end and removed by row.
//
// The dialog works on a copy of the device records: OK puts the copy and the
// new count into the list, Cancel leaves the list as it was. A removed device
// takes its whole record with it; the devices after it move up with theirs,
// and after OK ApplyDeviceMoves moves the state kept by device index with them;
// a device whose type was changed counts as a new one. Names are CP949 bytes:
// shown decoded, an untouched name is kept byte for byte, a typed one is
// stored as CP949 and refused at OK when CP949 cannot hold it or when it
// cannot stand as a folder name.

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <vector>

#include "comm/DeviceRecord.h"

class CDeviceList;
class CGridCtrl;
class CMainFrame;
class QPushButton;

class CDlgOrviComSetting : public QDialog {
    Q_OBJECT
public:
    enum Column : int {
        COL_NUM = 0,
        COL_NAME = 1,
        COL_TYPE = 2,
        COL_FILE = 3,
        COL_FILE_READ = 4,
        COL_TREND = 5,
        COL_TREND_MIN = 6,
        COL_TREND_SEC = 7,
        COL_FILE_SAVE = 8,
        COLUMNS = 9,
    };
    static constexpr int ROW_HEIGHT = 32;
    static inline const QColor DISABLED_BK{128, 128, 128};

    // Names of the device types, by type ("reserve1", ..., "Hask TZR", ...).
    static const QStringList& TypeNames();
    // The type a name stands for; 0 for any other text.
    static int TypeOfName(const QString& name);

    // devices: the list the dialog edits; it is changed only by OK. The grid
    // shows the list as it is now.
    explicit CDlgOrviComSetting(CDeviceList& devices, QWidget* parent = nullptr);

    // "ADD" (1095): a new device at the end; nothing at 200 devices.
    void OnAdd();
    // "DELETE" (1096): removes the device of the selected row.
    void OnDelete();
    // "OK" (1093): the rows into the records, the records and the count into
    // the list, close with OK.
    void OnOK();
    // A click in the grid: selects the row; in column 3 of a meter row the
    // user picks the row's setting file.
    void OnGridClick(int row, int col);
    // The end of a cell edit.
    void OnGridEndEdit(int row, int col);

    int DeviceCount() const { return m_nCount; }
    // Where each record came from: the index it had when the dialog opened,
    // or -1 for a record added (or, after OK, one whose type was changed).
    const std::vector<int>& DeviceOrigins() const { return m_origins; }
    int SelectedRow() const { return m_nSelectRow; }
    // The dialog's copy of record i (0..199).
    const DeviceRecord& Record(int i) const { return m_records[static_cast<size_t>(i)]; }

    CGridCtrl* m_Grid = nullptr;          // 1005
    QPushButton* m_btnAdd = nullptr;      // 1095
    QPushButton* m_btnDelete = nullptr;   // 1096
    QPushButton* m_btnOk = nullptr;       // 1093
    QPushButton* m_btnCancel = nullptr;   // 1094

private:
    void SetupGrid();
    void FillRows();
    void FillRow(int row);
    void ShowFileCells(int row, bool meter);
    void ShowCycleCells(int row, bool trend);
    void SetCellEnabled(int row, int col, bool enabled);
    void SetComboCell(int row, int col, const QStringList& options, int index);
    void MoveRowCells(int from, int to);
    DeviceRecord& RecordOfRow(int row) { return m_records[static_cast<size_t>(row - 1)]; }

    CDeviceList& m_devices;
    std::vector<DeviceRecord> m_records;  // the copy, all 200
    std::vector<int> m_origins;           // per record: its index at the start, -1 when added
    int m_nCount = 0;
    int m_nSelectRow = 0;
};

