#pragma once
// What the device tree asks of the window that holds it: the device list and its
// feeder counts, the setting-file and connection commands. The main frame is the
// host; the tree sees only this.

class CDeviceList;
class CMainFrame;
class QWidget;
struct MotorSettingLists;
namespace orvi {
class CMeterSettingFiles;
}

class CTreeHost {
public:
    virtual ~CTreeHost() = default;

    virtual const CDeviceList& DeviceList() const = 0;
    virtual int FeederCount(int device) const = 0;  // device 0..199
    virtual orvi::CMeterSettingFiles& MeterSettingFiles() = 0;
    virtual MotorSettingLists MotorLists() const = 0;
    virtual void SaveSettingFile3500() = 0;
    virtual void SaveSettingFile3100() = 0;
    virtual void SaveSettingFile3600() = 0;
    virtual void ConnectDevice() = 0;     // the selected device
    virtual void DisconnectDevice() = 0;  // the selected device
    virtual void OnConnectSetup() = 0;
    // The frame the tree's views open in and the widget that parents the pane.
    virtual CMainFrame* Frame() = 0;
    virtual QWidget* HostWidget() = 0;
};
