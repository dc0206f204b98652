/*
 * Exercises how CDeviceList loads and saves its INI file, mostly by comparing file text byte for
 * byte and records field by field. Fixture tests start with a new list and a temporary folder in
 * which the configuration does not exist until the test writes or saves it. The usual path is text
 * written by hand, LoadConfig, checks on the records, then SaveConfig and a look at the resulting
 * text. Counts of folder entries show whether a save or load left extra files behind. The failure
 * cases lower a process limit or run under another user, and compare the old file afterwards.
 */
#include "app/DeviceList.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/RunAsNobody.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n line ends that the expected texts spell out. A file that cannot be
// opened gives an empty string, so a caller that needs the file to exist has to check for that.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held before. The stream is a temporary, so the text is flushed and the
// file closed before the function returns, and a load can follow at once.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Counts direct entries, files and folders alike, without going into subfolders. The {} becomes a
// default-constructed iterator, which marks the end.
std::size_t EntriesIn(const fs::path& dir) { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

class DeviceListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir / "TZR_Config.ini";
    }

    // One device section with the given overrides appended as raw lines.
    static std::string Section(int n, const std::string& lines) { return "[Device-" + std::to_string(n) + "]\r\n" + lines; }

    // Must stay declared before dir, whose initializer copies tmp.path: members are initialized in
    // the order of their declaration.
    testsupport::TempFolder tmp{"devicelist"};
    const fs::path dir = tmp.path;
    fs::path path;
    CDeviceList list;
};

}  // namespace

TEST(DeviceList, ConstructorDefaultsGiveEachRecordItsOwnPort)
{
    CDeviceList list;
    // Slot 7 is changed first, so the test fails if the call leaves existing values in place
    // instead of resetting them.
    list.m_Device[7].strName = "x";
    list.m_Device[7].nType = DEV_3600;
    list.ApplyConstructorDefaults();
    for (int i = 0; i < MAX_DEVICE; ++i) {
        DeviceRecord expected;
        expected.nComPort = i;
        expected.nType = DEV_5000;
        EXPECT_EQ(list.m_Device[i], expected) << i;
    }
    EXPECT_EQ(list.m_nFontSize, 8);
}

TEST(DeviceList, ConfigFileLivesBesideTheProgram)
{
    const fs::path folder = CDeviceList::GetExeFolder();
    // The C library takes this name from the last part of argv[0], so the check holds only if the
    // folder is the one that contains the running test binary.
    EXPECT_TRUE(fs::exists(folder / program_invocation_short_name)) << folder;
    EXPECT_EQ(CDeviceList::ConfigPathBesideExe(), (folder / "TZR_Config.ini").string());
}

TEST_F(DeviceListFiles, MissingFileGivesOneDefaultDeviceAndCreatesNothing)
{
    list.m_Device[0].strCsvFile = "meter.csv";  // fields the default device does not set keep their values
    list.m_Device[0].nTrend = 1;
    // Unlike the CSV name and the trend flag, the port is one of the fields the default device
    // sets: 9 has to become 0.
    list.m_Device[0].nComPort = 9;
    list.m_Device[1].strName = "untouched";
    list.m_nFontSize = 20;

    list.LoadConfig(path.string());

    DeviceRecord expected;
    expected.strName = "Device_1";
    expected.nType = DEV_3500;
    expected.strCsvFile = "meter.csv";
    expected.nTrend = 1;
    expected.nComPort = 0;
    EXPECT_EQ(list.m_Device[0], expected);
    EXPECT_EQ(list.m_Device[1].strName, "untouched");
    EXPECT_EQ(list.m_nDeviceCount, 1);
    EXPECT_EQ(list.m_nFontSize, 8);
    // Loading a missing file must write neither a configuration nor a temporary file.
    EXPECT_EQ(EntriesIn(dir), 0u);
}

TEST_F(DeviceListFiles, FontSizeIsRaisedOnLoadAndSave)
{
    // Two rules apply in turn: a size of 0, which is also what a missing key reads as, becomes 10,
    // and any other size below 5 becomes 5. So 0 gives 10, while 3 and -4 give 5. Of "11pt" the
    // leading digits count.
    struct Case { const char* orvi; int expected; } cases[] = {
        {"FONT  Size=0\r\n", 10}, {"", 10}, {"FONT  Size=3\r\n", 5}, {"FONT  Size=-4\r\n", 5},
        {"FONT  Size=5\r\n", 5},  {"FONT  Size=12\r\n", 12}, {"FONT  Size=11pt\r\n", 11},
    };
    for (const Case& c : cases) {
        WriteFile(path, std::string("[Orvi]\r\n") + c.orvi + "Orvi Count=0\r\n");
        list.LoadConfig(path.string());
        EXPECT_EQ(list.m_nFontSize, c.expected) << c.orvi;
    }

    // The save corrects the member as well as the text. The last load set the device count to 0,
    // so the file holds just the [Orvi] section.
    list.m_nFontSize = 3;
    ASSERT_TRUE(list.SaveConfig(path.string()));
    EXPECT_EQ(list.m_nFontSize, 5);
    EXPECT_EQ(ReadFile(path), "[Orvi]\r\nFONT  Size=5\r\nOrvi Count=0\r\n");
}

TEST_F(DeviceListFiles, TrendCycleOfZeroBecomesOneMinute)
{
    // Only a cycle whose minutes and seconds are both 0 is replaced. 0 min 30 s and 2 min 0 s stay
    // as they are, and section 4, which has neither key, reads as 0 and 0 and so becomes 1 min 0
    // s.
    WriteFile(path, "[Orvi]\r\nOrvi Count=4\r\n" +
                        Section(1, "T   CycleMin=0\r\nT   CycleSec=0\r\n") +
                        Section(2, "T   CycleMin=0\r\nT   CycleSec=30\r\n") +
                        Section(3, "T   CycleMin=2\r\nT   CycleSec=0\r\n") +
                        Section(4, "Device  Name=only a name\r\n"));
    list.LoadConfig(path.string());
    ASSERT_EQ(list.m_nDeviceCount, 4);
    const int expected[][2] = {{1, 0}, {0, 30}, {2, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.m_Device[i].nTrendMin, expected[i][0]) << i;
        EXPECT_EQ(list.m_Device[i].nTrendSec, expected[i][1]) << i;
    }
    // Keys absent from the file read as 0 or empty, not as the record defaults.
    DeviceRecord sparse;
    sparse.strName = "only a name";
    sparse.strIp = "";
    sparse.nId = sparse.nComType = sparse.nTcpPort = sparse.nBaudIndex = sparse.nDataBits = 0;
    sparse.nCommCycle = sparse.nCommWait = 0;
    // The trend minute needs no line above: the record default of 1 equals what the zero-cycle
    // rule puts there.
    EXPECT_EQ(list.m_Device[3], sparse);
}

TEST_F(DeviceListFiles, SaveWritesEveryKeyInOrderAndLoadReadsItBack)
{
    list.m_nFontSize = 9;
    list.m_nDeviceCount = 2;
    DeviceRecord& a = list.m_Device[0];
    a.strName = "Feeder Room";
    a.nId = 17;
    a.nType = DEV_3600;
    a.nComType = COM_SERIAL;
    a.strIp = "192.168.0.20";
    a.nTcpPort = 5020;
    a.nComPort = 3;
    a.nBaudIndex = 6;
    a.nDataBits = 0;
    a.nParity = 2;
    a.nStopBits = 1;
    a.nModbusMode = 1;
    a.nViewMode = 1;
    a.strCsvFile = "/data/meter 1.csv";
    a.nFileRead = 1;
    a.nCommCycle = 7;
    // A negative wait has to pass through save and load unchanged; unlike the font size it has no
    // lower bound.
    a.nCommWait = -250;
    // Zero minutes survive the reload because the seconds are not 0; with both at 0 the load would
    // turn them into one minute and the records would differ.
    a.nTrendMin = 0;
    a.nTrendSec = 45;
    a.nTrend = 1;
    a.nFileSave = 1;
    list.m_Device[1].strName = "Second";
    list.m_Device[2].strName = "beyond the count";

    ASSERT_TRUE(list.SaveConfig(path.string()));  // no file existed before: still all 21 keys
    const std::string text = ReadFile(path);
    // The runs of spaces inside the key names are part of the format, and so is the order of the
    // keys. Device-2 shows the defaults of record 1, including COM port 1, its own index.
    EXPECT_EQ(text,
              "[Orvi]\r\nFONT  Size=9\r\nOrvi Count=2\r\n"
              "[Device-1]\r\n"
              "Device  Name=Feeder Room\r\nDevice    ID=17\r\nDevice  Type=5\r\nCom     Type=0\r\n"
              "IP   Address=192.168.0.20\r\nTCP/IP  Port=5020\r\nCOM     Port=3\r\nCOM Baudrate=6\r\n"
              "COM  Databit=0\r\nCOM   Parity=2\r\nCOM     Stop=1\r\nModbus  Mode=1\r\nView    Mode=1\r\n"
              "CSV FileName=/data/meter 1.csv\r\nFile    Read=1\r\nComm   Cycle=7\r\nCommWaitTime=-250\r\n"
              "Trend       =1\r\nT   CycleMin=0\r\nT   CycleSec=45\r\nFileSaveFlag=1\r\n"
              "[Device-2]\r\n"
              "Device  Name=Second\r\nDevice    ID=1\r\nDevice  Type=0\r\nCom     Type=1\r\n"
              "IP   Address=127.0.0.1\r\nTCP/IP  Port=502\r\nCOM     Port=1\r\nCOM Baudrate=12\r\n"
              "COM  Databit=1\r\nCOM   Parity=0\r\nCOM     Stop=0\r\nModbus  Mode=0\r\nView    Mode=0\r\n"
              "CSV FileName=\r\nFile    Read=0\r\nComm   Cycle=5\r\nCommWaitTime=100\r\n"
              "Trend       =0\r\nT   CycleMin=1\r\nT   CycleSec=0\r\nFileSaveFlag=0\r\n");

    // A second list is used so that matching values can only come from the file.
    CDeviceList back;
    back.LoadConfig(path.string());
    EXPECT_EQ(back.m_nFontSize, 9);
    EXPECT_EQ(back.m_nDeviceCount, 2);
    EXPECT_EQ(back.m_Device[0], list.m_Device[0]);
    EXPECT_EQ(back.m_Device[1], list.m_Device[1]);

    // Saving over the existing file writes the same text again.
    ASSERT_TRUE(back.SaveConfig(path.string()));
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST_F(DeviceListFiles, DeviceCountIsClampedToTheTable)
{
    std::string text = "[Orvi]\r\nFONT  Size=8\r\nOrvi Count=250\r\n";
    // Section 201 really exists in the text, so stopping at 200 is the work of the clamp and not
    // of a missing section.
    for (int n = 1; n <= 201; ++n) text += Section(n, "Device  Name=D" + std::to_string(n) + "\r\n");
    WriteFile(path, text);

    list.LoadConfig(path.string());
    EXPECT_EQ(list.m_nDeviceCount, 200);
    EXPECT_EQ(list.m_Device[0].strName, "D1");
    // Section numbers start at 1 and table indexes at 0, so [Device-200] lands in the last slot,
    // 199.
    EXPECT_EQ(list.m_Device[199].strName, "D200");

    list.m_nDeviceCount = 250;  // even when set past the table, a save stops at 200
    ASSERT_TRUE(list.SaveConfig(path.string()));
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("Orvi Count=200\r\n"), std::string::npos);
    EXPECT_NE(saved.find("[Device-200]"), std::string::npos);
    EXPECT_EQ(saved.find("[Device-201]"), std::string::npos);

    // A negative count becomes 0, and the section in the file is then ignored. The save after it
    // writes the list rather than merging with the file, so [Device-1] is gone; the font size is
    // 10 because the text had no such key.
    WriteFile(path, "[Orvi]\r\nOrvi Count=-3\r\n" + Section(1, "Device  Name=D1\r\n"));
    list.LoadConfig(path.string());
    EXPECT_EQ(list.m_nDeviceCount, 0);
    ASSERT_TRUE(list.SaveConfig(path.string()));
    EXPECT_EQ(ReadFile(path), "[Orvi]\r\nFONT  Size=10\r\nOrvi Count=0\r\n");
}

TEST_F(DeviceListFiles, FailedSaveKeepsTheOldFileAndReportsIt)
{
    // A folder that cannot exist: its parent is a plain file.
    WriteFile(dir / "plain", "x");
    list.m_nDeviceCount = 1;
    EXPECT_FALSE(list.SaveConfig((dir / "plain" / "TZR_Config.ini").string()));
    EXPECT_EQ(EntriesIn(dir), 1u);

    // A write that fails half-way (the file size limit works for root too).
    const std::string old = "[Orvi]\r\nFONT  Size=8\r\nOrvi Count=0\r\n";
    WriteFile(path, old);
    // One full device section is already longer than the 256 bytes allowed below, so the write is
    // bound to fail part of the way through.
    list.m_nDeviceCount = MAX_DEVICE;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error that SaveConfig can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, so the test's own output is not
    // cut off by it.
    const bool ok = list.SaveConfig(path.string());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(EntriesIn(dir), 2u);  // "plain" and the old file, no temporary left behind

}

// The configuration file's permission cases, run as an unprivileged user so that
// none can pass by being root: nothing is lost and each is reported.
TEST_F(DeviceListFiles, UnreadableReadOnlyAndLinkedConfigurationAsAnUnprivilegedUser)
{
    // Any user may now create and rename entries here. The folder would thus let a save replace
    // locked.ini, and the refusal has to come from SaveConfig itself.
    fs::permissions(dir, fs::perms::all);
    // The section has a single key, whereas a save writes all 21, so even a save of unchanged
    // values would alter this text.
    const std::string old = "[Orvi]\r\nFONT  Size=12\r\nOrvi Count=1\r\n" + Section(1, "Device  Name=Kept\r\n");

    // Unreadable: root's file with mode 0600, and a folder of that name. The list
    // stays as it was, the reason is given, and a save does not replace them.
    const fs::path locked = dir / "locked.ini";
    WriteFile(locked, old);
    ::chmod(locked.c_str(), 0600);
    const fs::path folder = dir / "folder.ini";
    fs::create_directory(folder);
    // The lambda collects its failures as text, and the comparison with an empty string outside
    // reports them by name.
    EXPECT_EQ(orvi::test::RunAsNobody([&] {
                  std::string e;
                  for (const fs::path& p : {locked, folder}) {
                      CDeviceList l;
                      // 3 serves as a marker: treating the path as a missing file would set the
                      // count to 1.
                      l.m_nDeviceCount = 3;
                      if (l.LoadConfig(p.string())) e += p.filename().string() + " loaded; ";
                      if (l.m_nDeviceCount != 3) e += "the list changed; ";
                      if (l.m_strConfigProblem.find(p.string()) == std::string::npos) e += "no message; ";
                      if (l.SaveConfig(p.string())) e += p.filename().string() + " saved; ";
                  }
                  return e;
              }),
              "");
    EXPECT_EQ(ReadFile(locked), old);
    EXPECT_TRUE(fs::is_directory(folder));

    // A read-only file, and a file in a read-only folder: read, never replaced.
    const fs::path own = dir / "own";
    fs::create_directory(own);
    // The user owns this folder and may write to it, so what stands against the save is the file's
    // own mode 0444.
    orvi::test::OwnByNobody(own, 0755);
    const fs::path readOnly = own / "TZR_Config.ini";
    WriteFile(readOnly, old);
    orvi::test::OwnByNobody(readOnly, 0444);
    const fs::path roFolder = dir / "locked-folder";
    fs::create_directory(roFolder);
    const fs::path inRoFolder = roFolder / "TZR_Config.ini";
    WriteFile(inRoFolder, old);
    orvi::test::OwnByNobody(inRoFolder, 0644);
    // The reverse case: the file is writable by its owner, but the folder accepts no new or
    // renamed entries. The mode is set last, once the file is in place.
    orvi::test::OwnByNobody(roFolder, 0555);
    EXPECT_EQ(orvi::test::RunAsNobody([&] {
                  std::string e;
                  for (const fs::path& p : {readOnly, inRoFolder}) {
                      CDeviceList l;
                      if (!l.LoadConfig(p.string()) || l.m_Device[0].strName != "Kept") e += "not read; ";
                      l.m_nFontSize = 20;
                      if (l.SaveConfig(p.string())) e += p.string() + " replaced; ";
                  }
                  return e;
              }),
              "");
    EXPECT_EQ(ReadFile(readOnly), old);
    EXPECT_EQ(ReadFile(inRoFolder), old);
    EXPECT_EQ(EntriesIn(roFolder), 1u);

    // A symbolic link: the save goes to its target, which keeps its mode.
    const fs::path target = own / "real.ini";
    WriteFile(target, old);
    orvi::test::OwnByNobody(target, 0640);
    const fs::path link = own / "link.ini";
    // The relative target is resolved from the link's own folder, not from the current one.
    fs::create_symlink("real.ini", link);
    EXPECT_EQ(orvi::test::RunAsNobody([&] {
                  CDeviceList l;
                  if (!l.LoadConfig(link.string())) return std::string("not read through the link");
                  l.m_nFontSize = 20;
                  return l.SaveConfig(link.string()) ? std::string() : std::string("not saved through the link");
              }),
              "");
    // Renaming a new file onto the link's path would have left a regular file here and the target
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadFile(target).find("FONT  Size=20\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Gives the owner write access again, without which the entries in this folder could not be
    // deleted by an ordinary user.
    fs::permissions(roFolder, fs::perms::owner_all);
}

// The example configuration in docs/ that the README tells a new user to copy
// beside the program: the devices it describes, and a save gives its text back.
TEST_F(DeviceListFiles, ExampleConfigurationReadsAsTheDevicesItDescribes)
{
    const std::string example = ReadFile(ORVI_EXAMPLE_CONFIG);
    ASSERT_FALSE(example.empty()) << ORVI_EXAMPLE_CONFIG;
    // The test works on a copy, so the save at the end does not touch the example itself.
    WriteFile(path, example);
    ASSERT_TRUE(list.LoadConfig(path.string())) << list.m_strConfigProblem;
    EXPECT_EQ(list.m_nFontSize, 8);
    ASSERT_EQ(list.m_nDeviceCount, 3);

    // Lists the fields in which the example devices may differ; the rest are compared with the
    // defaults of a new DeviceRecord.
    struct Expected { const char* name; int type; int comType; int id; const char* ip; int tcpPort; int comPort; int baud; };
    const Expected expected[] = {
        {"Meter 3500 TCP", DEV_3500, COM_TCP, 1, "127.0.0.1", 5020, 1, 12},
        {"Meter 3100 COM3", DEV_3100, COM_SERIAL, 1, "127.0.0.1", 502, 3, 6},
        {"Motor 5200 TCP", DEV_5200, COM_TCP, 2, "127.0.0.1", 5021, 2, 12},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        DeviceRecord want;
        want.strName = expected[i].name;
        want.nType = expected[i].type;
        want.nComType = expected[i].comType;
        want.nId = expected[i].id;
        want.strIp = expected[i].ip;
        want.nTcpPort = expected[i].tcpPort;
        want.nComPort = expected[i].comPort;
        want.nBaudIndex = expected[i].baud;
        EXPECT_EQ(list.m_Device[i], want);
    }

    ASSERT_TRUE(list.SaveConfig(path.string()));
    // This ties the example to the exact text SaveConfig produces: a change to the saved keys,
    // their order or spacing needs the same change in the example.
    EXPECT_EQ(ReadFile(path), example);
}
