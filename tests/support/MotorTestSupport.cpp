#include "support/MotorTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <thread>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "shell/MainFrame.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/PollTables.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"

namespace motortest {

std::vector<RequestRecord> Drain(int device) {
    std::vector<RequestRecord> out;
    RequestRecord r;
    while (g_RequestQueue[device].PopRequest(r) == 1) out.push_back(r);
    return out;
}

std::vector<uint16_t> Registers(const RequestRecord& r) {
    std::vector<uint16_t> regs;
    for (int i = 0; i < r.nCount; ++i) regs.push_back(SwapWord(r.wData[i]));
    return regs;
}

namespace {
// The communication thread of a 5200 motor monitor on 127.0.0.1:port, quick to connect.
std::unique_ptr<CCommThread> MotorThread(int device, int port) {
    DeviceRecord record;
    record.strName = "motor";
    record.nType = DEV_5200;
    record.nComType = COM_TCP;
    record.strIp = "127.0.0.1";
    record.nTcpPort = port;
    record.nCommCycle = 1;
    record.nCommWait = 0;
    CommTiming timing;
    timing.nFirstAttemptMs = 10;
    timing.nRetryMs = 200;
    timing.nGiveUpMs = 2000;
    return std::make_unique<CCommThread>(device, record, timing);
}
}  // namespace

struct SlaveLink::Thread {
    std::unique_ptr<CCommThread> thread;
};

SlaveLink::SlaveLink(int device)
    : m_device(device), m_slave(std::make_unique<peers::TestSlave>(peers::TestSlave::Kind::Tcp)),
      m_thread(std::make_unique<Thread>()) {}

SlaveLink::~SlaveLink() { Disconnect(); }

bool SlaveLink::StartSlave() { return m_slave->Running() || m_slave->Start(); }

bool SlaveLink::Connect() {
    if (!StartSlave()) return false;
    BuildPollTables();
    m_thread->thread = MotorThread(m_device, m_slave->Port());
    if (m_thread->thread->Start() != 1) return false;
    // Every block of both poll lists has been read once when the start list's blocks
    // match. libmodbus answers at most 125 registers, so the 126 of the diagnosis
    // block (264..389) come through the request queue, which reads them in parts.
    RequestRecord diagnosis;
    diagnosis.nCommand = CMD_READ_HOLDING;
    diagnosis.nStart = 264;
    diagnosis.nCount = 126;
    g_RequestQueue[m_device].PushRequest(diagnosis);
    // The start list has run once it was followed by a scan: the block at 0 is read
    // once by the start list and twice in every scan.
    auto readsAt = [this](int start) {
        int n = 0;
        for (const auto& f : m_slave->Requests())
            if (f.size() > 9 && f[7] == 3 && (f[8] << 8 | f[9]) == start) ++n;
        return n;
    };
    auto polled = [&] {
        if (readsAt(0) < 3 || readsAt(264) < 1) return false;
        for (int reg : {0, 59, 67, 69, 113, 114, 131, 140, 142, 151, 160, 263, 264, 389, 390, 417})
            if (ReadRegister(m_device, reg) != m_slave->HoldingRegister(reg)) return false;
        return true;
    };
    return WaitUntil(polled);
}

void SlaveLink::Disconnect() {
    if (m_thread->thread) m_thread->thread->Stop();
    m_thread->thread.reset();
}

void SlaveLink::Pump() {
    CommEventRecord r;
    while (g_ResultQueue[m_device].PopTag(r) >= 0)
        if (r.nEvent < MAX_TAG) {
            g_nTagState[m_device][r.nEvent] = 3;
            ++m_tags[r.nEvent];
        }
    while (g_ResultQueue[m_device].PopEvent(r) >= 0) m_events.push_back(r.nEvent);
}

bool SlaveLink::WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Pump();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

size_t SlaveLink::Writes() const {
    size_t n = 0;
    for (const auto& f : m_slave->Requests())
        if (f.size() > 7 && (f[7] == 16 || f[7] == 6 || f[7] == 5)) ++n;
    return n;
}

bool SlaveLink::WroteAt(int start) const {
    for (const auto& f : m_slave->Requests())
        if (f.size() > 9 && (f[7] == 16 || f[7] == 6) && (f[8] << 8 | f[9]) == start) return true;
    return false;
}

bool SendQueuedRequests(int device, peers::TestSlave& slave, size_t writes) {
    BuildPollTables();
    const std::unique_ptr<CCommThread> motor = MotorThread(device, slave.Port());
    CCommThread& thread = *motor;
    if (thread.Start() != 1) return false;
    auto taken = [&] {
        size_t n = 0;
        for (const auto& f : slave.Requests())
            if (f.size() > 7 && (f[7] == 16 || f[7] == 6 || f[7] == 5)) ++n;
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (taken() < writes && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread.Stop();
    return taken() >= writes;
}

void SelectDevice(int device) { g_nSelectDevice = device; }

void FrameTest::SetUp() {
    orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
    MainFrameOptions options;
    options.configFile = QDir(dir.path()).filePath("TZR_Config.ini").toStdString();
    options.connectAtStart = false;
    options.startTimers = false;
    frame = std::make_unique<CMainFrame>(options);
    frame->show();
    RegisterViewFactories();
}

void FrameTest::TearDown() {
    frame.reset();
    for (const auto& info : VIEW_KIND_TABLE) SetViewFactory(info.nKind, {});
    orvi::SetDialogs(nullptr);
    g_nSelectDevice = 0;
}

void DoubleClickCell(CGridCtrl& grid, int row, int col) {
    grid.View()->scrollTo(grid.Model()->index(row - grid.GetFixedRowCount(), col - grid.GetFixedColumnCount()));
    QApplication::processEvents();
    QRect rect;
    if (!grid.GetCellRect(row, col, rect)) return;
    QWidget* vp = grid.View()->viewport();
    const QPointF pos = vp->mapFrom(&grid, rect.center());
    const QPointF global = vp->mapToGlobal(pos);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, pos, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &event);
    }
    QApplication::processEvents();
}

void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text) {
    DoubleClickCell(grid, row, col);
    QWidget* editor = grid.View()->indexWidget(
        grid.Model()->index(row - grid.GetFixedRowCount(), col - grid.GetFixedColumnCount()));
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr && editor != nullptr) edit = editor->findChild<QLineEdit*>();
    if (edit == nullptr) return;
    edit->selectAll();
    edit->insert(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
}

void ClickWidget(QWidget* widget) {
    const QPointF pos = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

std::optional<QString> AcceptingDialogs::Prompt(const orvi::PromptRequest& request, QWidget* parent) {
    if (!promptAnswers.empty()) return ScriptedDialogs::Prompt(request, parent);
    prompts.push_back(request);
    return request.initial;
}

}  // namespace motortest
