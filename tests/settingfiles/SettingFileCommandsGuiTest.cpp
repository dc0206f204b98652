// The device tree's CSV setting-file commands and the frame's start-up load, with
// the dialog layer answered from a script.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>

#include "app/AppGlobals.h"
#include "shell/ORVI_TreeView.h"
#include "app/ShellTestSupport.h"
#include "app/TreeMenuInput.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"

namespace {

struct Model {
    const char* name;
    int type;
    int readId;
    int writeId;
    int reg;      // a register the file carries
    int tags[2];  // raised by a read
};
const Model kModels[] = {
    {"3500", DEV_3500, CORVI_TreeView::ID_READ_CSV_3500, CORVI_TreeView::ID_WRITE_CSV_3500, 20144, {32, 33}},
    {"3512", DEV_3512, CORVI_TreeView::ID_READ_CSV_3500, CORVI_TreeView::ID_WRITE_CSV_3500, 20137, {32, 33}},
    {"3100", DEV_3100, CORVI_TreeView::ID_READ_CSV_3100, CORVI_TreeView::ID_WRITE_CSV_3100, 10018, {35, 36}},
    {"3600", DEV_3600, CORVI_TreeView::ID_READ_CSV_3600, CORVI_TreeView::ID_WRITE_CSV_3600, 20016, {51, 52}},
};

class SettingFileGui : public ShellFixture, public ::testing::Test {
protected:
    SettingFileGui() {
        for (int d = 0; d < 6; ++d) {
            Clear(d);
            g_bSettingLoaded[d].store(0);
            for (auto& t : g_nTagState[d]) t = 0;
        }
        g_nSelectDevice = 0;
    }
    ~SettingFileGui() override { frame.reset(); }

    static void Clear(int device) {
        static const std::vector<uint16_t> zeros(12400, 0);
        StoreRegisters(device, 10000, zeros.data(), static_cast<int>(zeros.size()));
    }

    struct Record {
        int type;
        int fileRead;
        std::string file;
    };
    void Start(const std::vector<Record>& records) {
        CDeviceList list;
        list.m_nDeviceCount = static_cast<int>(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            DeviceRecord& r = list.m_Device[i];
            r.strName = "M" + std::to_string(i);
            r.nType = records[i].type;
            r.nComType = COM_TCP;
            r.strIp = "127.0.0.1";
            r.nTcpPort = 502;
            r.nFileRead = records[i].fileRead;
            r.strCsvFile = records[i].file;
        }
        list.SaveConfig(configPath);
        frame = MakeFrame();
    }
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SettingFileGui, TreeCommandsWriteAndReadTheSelectedDevice) {
    Start({{DEV_3500, 0, ""}, {DEV_3512, 0, ""}, {DEV_3100, 0, ""}, {DEV_3600, 0, ""}});
    CORVI_TreeView* tree = frame->TreeView();
    ASSERT_NE(tree, nullptr);
    for (int device = 0; device < 4; ++device) {
        const Model& m = kModels[device];
        SCOPED_TRACE(m.name);
        g_nSelectDevice = device;
        WriteRegister(device, m.reg, 4321);
        const std::string file = Path((std::string(m.name) + ".csv").c_str());

        // Write: the save dialog; the path's trailing blanks are dropped.
        dialogs->files.clear();
        dialogs->fileAnswers.push_back(QString::fromStdString(file) + "  ");
        treeinput::Command(*tree, device, m.writeId);
        ASSERT_EQ(dialogs->files.size(), 1u);
        const orvi::FileRequest& save = dialogs->files[0];
        EXPECT_TRUE(save.save);
        EXPECT_EQ(save.title, "DB Write");
        EXPECT_EQ(save.defaultExt, "csv");
        EXPECT_EQ(save.initialName, "*.csv");
        EXPECT_EQ(save.filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*|");
        EXPECT_EQ(save.folder, QDir::currentPath());
        ASSERT_TRUE(std::filesystem::exists(file));

        // Cancel changes nothing.
        WriteRegister(device, m.reg, 1);
        treeinput::Command(*tree, device, m.readId);
        EXPECT_EQ(ReadRegister(device, m.reg), 1);
        EXPECT_EQ(g_nTagState[device][m.tags[0]].load(), 0);

        // Read: the open dialog; the file's value comes back and the pages' tags rise.
        dialogs->files.clear();
        dialogs->fileAnswers.push_back(QString::fromStdString(file));
        treeinput::Command(*tree, device, m.readId);
        ASSERT_EQ(dialogs->files.size(), 1u);
        EXPECT_FALSE(dialogs->files[0].save);
        EXPECT_EQ(dialogs->files[0].title, "DB Open");
        EXPECT_EQ(ReadRegister(device, m.reg), 4321);
        EXPECT_EQ(g_nTagState[device][m.tags[0]].load(), 3);
        EXPECT_EQ(g_nTagState[device][m.tags[1]].load(), 3);
        EXPECT_EQ(g_bSettingLoaded[device].load(), m.type == DEV_3600 ? 0 : 1);
    }
    EXPECT_TRUE(dialogs->messages.empty());

    // A file that cannot be created.
    g_nSelectDevice = 0;
    dialogs->fileAnswers.push_back(QString::fromStdString(Path("no/such/folder/x.csv")));
    treeinput::Command(*tree, 0, CORVI_TreeView::ID_WRITE_CSV_3500);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Create a file fails"});
}

TEST_F(SettingFileGui, StartUpLoadReadsTheFilesTheRecordsAskFor) {
    // Device 0's file holds TCP port 4321; device 1 names a file but does not ask
    // for it; device 2's file is missing and is created from the defaults; device
    // 3's cannot be created.
    {
        orvi::CMeterSettingFiles files;
        files.Reset3500();
        files.m_CsvMain3500[orvi::s3500::TCP_PORT] = 4321;
        ASSERT_TRUE(files.WriteSettingFile3500(Path("dev0.csv")));
        ASSERT_TRUE(files.WriteSettingFile3100(Path("dev1.csv")));
    }
    WriteRegister(1, 10018, 777);
    WriteRegister(3, 20016, 777);
    Start({{DEV_3500, 1, Path("dev0.csv")},
           {DEV_3100, 0, Path("dev1.csv")},
           {DEV_3512, 1, Path("dev2.csv")},
           {DEV_3600, 1, Path("missing/dev3.csv")},
           {DEV_3500, 1, ""}});
    EXPECT_EQ(ReadRegister(0, 20144), 4321);
    EXPECT_EQ(g_bSettingLoaded[0].load(), 1);
    EXPECT_EQ(ReadRegister(1, 10018), 777);
    EXPECT_EQ(g_bSettingLoaded[1].load(), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("dev2.csv")));
    EXPECT_EQ(ReadRegister(2, 20144), 502);
    EXPECT_EQ(g_bSettingLoaded[2].load(), 1);
    EXPECT_EQ(ReadRegister(3, 20016), 502);  // the reset values applied all the same
    EXPECT_EQ(g_bSettingLoaded[3].load(), 0);
    EXPECT_EQ(g_bSettingLoaded[4].load(), 0);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Create a file fails"});
    for (int d = 0; d < 5; ++d)
        for (int tag : {32, 33, 35, 36, 51, 52}) EXPECT_EQ(g_nTagState[d][tag].load(), 0);
}

// A file that is there but cannot be read (here a folder of that name, which root
// cannot read either) changes nothing, says so and raises no tag; so does such a
// file at start-up, and an unreadable configuration file.
TEST_F(SettingFileGui, AnUnreadableFileChangesNothingAndIsReported) {
    const std::string folder = Path("folder.csv");
    std::filesystem::create_directory(folder);
    Start({{DEV_3500, 1, folder}, {DEV_3100, 0, ""}, {DEV_3600, 0, ""}});
    const QString expected = QString::fromStdString(
        "The setting file cannot be read; nothing was changed.\n" + folder + "\nit is a folder");
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{expected});
    EXPECT_EQ(g_bSettingLoaded[0].load(), 0);

    CORVI_TreeView* tree = frame->TreeView();
    for (int device = 0; device < 3; ++device) {
        const Model& m = kModels[device == 0 ? 0 : device + 1];
        SCOPED_TRACE(m.name);
        g_nSelectDevice = device;
        WriteRegister(device, m.reg, 4321);
        dialogs->messages.clear();
        dialogs->fileAnswers.push_back(QString::fromStdString(folder));
        treeinput::Command(*tree, device, m.readId);
        EXPECT_EQ(dialogs->MessageTexts(), QStringList{expected});
        EXPECT_EQ(ReadRegister(device, m.reg), 4321);
        EXPECT_EQ(g_nTagState[device][m.tags[0]].load(), 0);
        EXPECT_EQ(g_nTagState[device][m.tags[1]].load(), 0);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    frame.reset();

    // The configuration file.
    std::filesystem::remove(configPath);
    std::filesystem::create_directory(configPath);
    dialogs->messages.clear();
    frame = MakeFrame();
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QString::fromStdString("The configuration file cannot be read; it is left as it is.\n" +
                                                 configPath + "\nit is a folder")});
    EXPECT_TRUE(std::filesystem::is_directory(configPath));
}

}  // namespace
