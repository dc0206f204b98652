/*
 * Edits a monitor's communication registers through two tables that tie each grid row to a field
 * in one of four register blocks. ForEachRow walks both tables, so drawing, cell checks and
 * writing share one mapping of rows to fields. DrawGrids keeps the blocks it showed in m_Blocks
 * and the raw domain name in m_domainBytes. OnWrite compares the cells with these to find what was
 * edited, and puts only that into a fresh copy of the image before queueing it. OnRead just queues
 * a request; the cells follow when the page is next redrawn.
 */
#include "motor/DlgSettingSheetComSetting.h"

#include <QPushButton>
#include <cctype>
#include <optional>
#include <utility>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "platform/DeviceText.h"
#include "platform/GridCtrl.h"
#include "app/SettingGrid.h"
#include "records/SettingText.h"
#include "controls/CtlColor.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& GROUP_BLUE = MOTOR_NAME_BLUE;  // 0xFADAB8
const QColor NAME_LILAC(218, 220, 245);   // 0xF5DCDA

using orvi::SettingField;
using orvi::SettingKind;

// ChoiceEntry recognises the rate field by the address of this object, so the field has to point
// at this list and not at a copy.
const orvi::ChoiceList kBaudrate{kMotorBaudrateTexts};
constexpr const char* kModbusModeTexts[] = {"Modbus Slave", "Modbus Master"};
const orvi::ChoiceList kModbusMode{kModbusModeTexts};
const orvi::ChoiceList kEnable{kMotorEnableTexts};

// Offsets in these helpers count words from the first register of the row's block. In the Com
// block, which starts at 114, register 118 is offset 4.
constexpr SettingField Whole(const char* name, int offset) { return {name, offset, SettingKind::Integer16}; }
constexpr SettingField Address(const char* name, int offset) { return {name, offset, SettingKind::MotorAddress}; }
constexpr SettingField Pick(const char* name, int offset, const orvi::ChoiceList& list) {
    return {name, offset, SettingKind::Choice, &list};
}
// One of the use switches, bits 3..0 of register 416.
constexpr SettingField UseBit(const char* name, int bit) {
    // The four switches share word 26 of the server block and differ only in their mask: bit 3
    // gives 8 and bit 0 gives 1. Changing one must leave the other bits of the word alone.
    return {name, 416 - 390, SettingKind::Bit, &kEnable, 1 << bit};
}

// Entry i is drawn in grid row i + 1, below the headings. Adding or moving an entry also means
// adjusting kZoneRow and the row count in OnInitDialog, which is these 13 entries plus the heading
// row. An empty group caption continues the group above.
const ComRow kComRows[] = {
    {"Modbus 485", ComBlock::Com, Whole("Device ID", 118 - REG_MOTOR_COM)},
    {"", ComBlock::Com, Pick("Baudrate", 120 - REG_MOTOR_COM, kBaudrate)},
    {"", ComBlock::Com, Pick("Mode", 121 - REG_MOTOR_COM, kModbusMode)},
    {"Modbus TCP", ComBlock::Com, Whole("Device ID", 122 - REG_MOTOR_COM)},
    {"", ComBlock::Com, Whole("Port", 125 - REG_MOTOR_COM)},
    {"", ComBlock::Com, Whole("orvi DMS Port", 124 - REG_MOTOR_COM)},
    {"Ethernet Information", ComBlock::Com, Address("IP Address", 126 - REG_MOTOR_COM)},
    {"", ComBlock::Com, Address("SubNet Mask", 128 - REG_MOTOR_COM)},
    {"", ComBlock::Com, Address("GateWay", 130 - REG_MOTOR_COM)},
    {"TZR", ComBlock::Module, Whole("Featured Module ID", 0)},
    {"SNTP", ComBlock::Sntp, Address("SNTP server ip", 0)},
    {"", ComBlock::Sntp, {"Time Zone(-12~12)", 2, SettingKind::Signed16, nullptr, 1, 0, 0, 12}},
    {"", ComBlock::Sntp, Pick("SNTP Use", 3, kEnable)},
};
// A grid row, counted from 1 below the headings; the table entry is therefore kZoneRow - 1, which
// is 11. kDomainRow works the same way.
constexpr int kZoneRow = 12;
// Offsets count from register 390, so Primary DNS at 406 is word 16. The 11 entries and the
// heading row make the 12 rows set up in OnInitDialog.
const ComRow kServerRows[] = {
    {"Server Info         ", ComBlock::Server, {"Domain Name", 0, SettingKind::Text, nullptr, 1, 0, 32}},
    {"", ComBlock::Server, Address("Primary DNS", 406 - 390)},
    {"", ComBlock::Server, Address("Secondary DNS", 408 - 390)},
    {"", ComBlock::Server, Address("Modbus Server IP", 410 - 390)},
    {"", ComBlock::Server, Address("AES Server IP", 412 - 390)},
    {"", ComBlock::Server, Whole("Modbus Server Port     ", 414 - 390)},
    {"", ComBlock::Server, Whole("AES Server Port", 415 - 390)},
    {"", ComBlock::Server, UseBit("DNS use", 3)},
    {"", ComBlock::Server, UseBit("DHCP use", 2)},
    {"", ComBlock::Server, UseBit("AES use", 1)},
    {"", ComBlock::Server, UseBit("Modbus use", 0)},
};
constexpr int kDomainRow = 1;

std::string Std(const CGridCtrl* grid, int row) { return grid->GetItemText(row, 2).toStdString(); }

// The list entry a typed choice stands for: the rate of a typed number, any other
// entry whatever its case. Nothing for a rate none of the entries has: the register
// keeps its value.
std::optional<std::string> ChoiceEntry(const SettingField& field, const std::string& text) {
    // A rate is matched by BaudrateIndex and returned in the list's own spelling. The empty result
    // makes OnWrite skip the cell without refusing the write.
    if (field.choices == &kBaudrate) {
        const int rate = BaudrateIndex(text);
        if (rate < 0) return std::nullopt;
        return kBaudrate.Entry(rate);
    }
    auto upper = [](std::string_view t) {
        std::string out(t);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    for (const char* entry : field.choices->texts)
        if (upper(entry) == upper(text)) return std::string(entry);
    // A text that matches no entry is passed on as typed, leaving the decision to the draft's Put.
    return text;
}

QStringList Options(const orvi::ChoiceList& list) {
    QStringList options;
    for (const char* entry : list.texts) options << QString::fromLatin1(entry);
    return options;
}

}  // namespace

CMotorPage* CreateComSetupPage(QWidget* parent) { return new CDlgSettingSheetComSetting(parent); }

CDlgSettingSheetComSetting::CDlgSettingSheetComSetting(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetComSetting");
    WhitePageCtlColor(this);
    m_gridCom = MakeNamedGrid(this, "IDC_GRID_1130");
    m_gridServer = MakeNamedGrid(this, "IDC_GRID_1131");
    m_btnWrite = MakeNamedButton(this, "WRITE", "IDC_BTN_1161");
    m_btnRead = MakeNamedButton(this, "READ", "IDC_BTN_1235");
    connect(m_btnWrite, &QPushButton::clicked, this, &CDlgSettingSheetComSetting::OnWrite);
    connect(m_btnRead, &QPushButton::clicked, this, &CDlgSettingSheetComSetting::OnRead);
    connect(m_gridCom, &CGridCtrl::endLabelEdit, this, &CDlgSettingSheetComSetting::OnEndEditCom);
    for (CGridCtrl* grid : {m_gridCom, m_gridServer}) {
        // Tells the checker which field a typed cell belongs to. Columns other than the value
        // column get an empty CellField. The pointer to the field stays valid because the row
        // tables live as long as the program.
        orvi::CheckTypedCells(grid, this, [this, grid](int r, int c) {
            orvi::CellField cell;
            if (c != 2) return cell;
            ForEachRow([&](CGridCtrl* g, int row, const ComRow& def) {
                if (g == grid && row == r) cell = {&def.field, def.field.label};
            });
            return cell;
        });
    }
    // The timer is only prepared here; OnInitDialog starts it after the grids have been set up.
    m_timer.setInterval(COM_SETTING_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_COM_SETTING); });
}

template <class Fn>
void CDlgSettingSheetComSetting::ForEachRow(Fn fn) const {
    const std::pair<CGridCtrl*, std::span<const ComRow>> grids[] = {{m_gridCom, kComRows}, {m_gridServer, kServerRows}};
    for (const auto& [grid, rows] : grids)
        for (size_t i = 0; i < rows.size(); ++i) fn(grid, static_cast<int>(i) + 1, rows[i]);
}

// The row count includes the heading row. Group and name cells are made read-only, which leaves
// column 2 as the one the user can edit.
void CDlgSettingSheetComSetting::SetupGrid(CGridCtrl* grid, int rows) {
    grid->SetFontSize(MainFrameFontSize() + 2);
    SetupMotorGrid(grid, {rows, false, FIXED_AMBER, false, 32}, {{"Group", 50}, {"Name", 50}, {"Value", 120}});
    grid->BeginUpdate();
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
        grid->SetItemBkColour(r, 0, GROUP_BLUE);
        grid->SetItemBkColour(r, 1, NAME_LILAC);
        grid->SetItemFormat(r, 2, grid->GetItemFormat(r, 2) | DT_CENTER);
    }
    grid->EndUpdate();
}

void CDlgSettingSheetComSetting::OnInitDialog() {
    SetupGrid(m_gridCom, 14);
    SetupGrid(m_gridServer, 12);
    ForEachRow([](CGridCtrl* grid, int r, const ComRow& row) {
        grid->SetItemText(r, 0, row.group);
        grid->SetItemText(r, 1, row.field.label);
    });
    // AutoSize runs while these long texts are in the value columns, so the columns leave room for
    // an address or a long name. DrawGrids later overwrites both cells.
    m_gridCom->SetItemText(4, 2, "127.  0.  0.  1       ");
    m_gridServer->SetItemText(1, 2, QString(39, ' '));
    m_gridCom->AutoSize();
    m_gridServer->AutoSize();
    m_gridCom->Refresh();
    m_gridServer->Refresh();
    // DrawGrids returns at once while this is 0, so it is set before the grids are registered for
    // image updates and before the timer runs.
    m_bInitialised = 1;
    std::vector<std::pair<int, int>> blocks;
    // Used only for the array lengths, so that the watched ranges follow the ComBlocks
    // declaration: Sntp becomes 142 with 4 words and Server 390 with 28.
    ComBlocks sizes;
    for (ComBlock block : {ComBlock::Com, ComBlock::Sntp, ComBlock::Module, ComBlock::Server})
        blocks.emplace_back(ComBlockFirstRegister(block), static_cast<int>(sizes.Words(block).size()));
    WatchImagePart({{m_gridCom, m_gridServer}, std::move(blocks), [this] { DrawGrids(); }});
    m_timer.start();
}

// These start registers and the array sizes in ComBlocks belong together: 390 plus 28 words ends
// at 417. Change one and the other has to follow.
int ComBlockFirstRegister(ComBlock block) {
    switch (block) {
    case ComBlock::Com: return REG_MOTOR_COM;
    case ComBlock::Sntp: return 142;
    case ComBlock::Module: return 388;
    case ComBlock::Server: return 390;
    }
    return 0;
}

// The span points into this object, so writing through it changes the block, and it must not
// outlive the object.
std::span<uint16_t> ComBlocks::Words(ComBlock block) {
    switch (block) {
    case ComBlock::Com: return com;
    case ComBlock::Sntp: return sntp;
    case ComBlock::Module: return module;
    case ComBlock::Server: return server;
    }
    return {};
}

ComBlocks ComBlocks::OfImage(int device) {
    // The values are assigned by position, so their order has to match the member order com, sntp,
    // module, server.
    return {CopyBlock<MOTOR_COM_REGISTERS>(device, REG_MOTOR_COM), CopyBlock<4>(device, ComBlockFirstRegister(ComBlock::Sntp)),
            CopyBlock<1>(device, ComBlockFirstRegister(ComBlock::Module)),
            CopyBlock<28>(device, ComBlockFirstRegister(ComBlock::Server))};
}

void CDlgSettingSheetComSetting::LayoutControls(int height, int width) {
    auto sum = [](const CGridCtrl* g) { return g->GetColumnWidth(0) + g->GetColumnWidth(1) + g->GetColumnWidth(2); };
    const int c1 = sum(m_gridCom), c2 = sum(m_gridServer);
    // The first grid ends 5 pixels past its summed column widths and the second begins there. At a
    // height of 600 the grids are 550 high and the buttons sit at y = 560, leaving a gap of 10.
    m_gridCom->setGeometry(m_gridCom->x(), 0, c1 + 5 - m_gridCom->x(), height - 50);
    m_gridServer->setGeometry(c1 + 5, 0, c2 + 5, height - 50);
    PlaceButtonsFromRight({{m_btnRead, width - 300, height - 40, 70}, {m_btnWrite, width - 200, height - 40, 70}});
}

void CDlgSettingSheetComSetting::OnTimer(int id) {
    // The id is tested first, so TakeTag is not called on behalf of another timer.
    if (id == TIMER_COM_SETTING && TakeTag(COM_SETTING_TAG)) RefreshGrids();
}

void CDlgSettingSheetComSetting::RefreshGrids() { DrawImagePart(0); }

void CDlgSettingSheetComSetting::DrawGrids() {
    if (!ValidDevice() || !m_bInitialised) return;
    // The cells and m_Blocks have to come from the same copy. OnWrite formats m_Blocks again to
    // tell edited cells from untouched ones, so updating one without the other would make
    // untouched cells look edited.
    m_Blocks = ComBlocks::OfImage(m_nDevice);
    const SettingField& domain = kServerRows[kDomainRow - 1].field;
    // The undecoded bytes are kept next to the displayed text because OnWrite hands them to
    // DeviceTextForWrite together with the cell's text.
    m_domainBytes = orvi::RecordText(m_Blocks.server, domain.offset, domain.length);
    m_gridCom->BeginUpdate();
    m_gridServer->BeginUpdate();
    ForEachRow([this](CGridCtrl* grid, int r, const ComRow& row) {
        const QString text = QString::fromStdString(orvi::FormatSetting(m_Blocks.Words(row.block), row.field));
        if (row.field.choices != nullptr) MakeChoiceCell(grid, r, 2, Options(*row.field.choices), text);
        else grid->SetItemText(r, 2, text);
    });
    m_gridCom->EndUpdate();
    m_gridServer->EndUpdate();
    m_gridCom->Refresh();
    m_gridServer->Refresh();
}

void CDlgSettingSheetComSetting::OnRead() {
    Queue(ComReadRequest());
}

void CDlgSettingSheetComSetting::OnEndEditCom(int row, int col) {
    if (col != 2 || row != kZoneRow) return;
    // A zone beyond the field's limit shows as the limit.
    const SettingField& zone = kComRows[kZoneRow - 1].field;
    // The typed zone is parsed into throwaway words, so the kept text is obtained without touching
    // m_Blocks. Four words match the SNTP block, in which the zone sits at offset 2. With the
    // field's limit of 12, a typed 15 is shown as 12.
    std::array<uint16_t, 4> scratch{};
    const std::string typed = Std(m_gridCom, row);
    const std::string kept = orvi::ParseSetting(scratch, zone, typed);
    if (kept != typed) m_gridCom->SetItemText(row, 2, QString::fromStdString(kept));
}

void CDlgSettingSheetComSetting::OnWrite() {
    if (!ValidDevice()) return;
    // Every block starts as read; only the cells whose text is no longer the one shown
    // for what was read are put into it, and only those are checked.
    ComBlocks shown = m_Blocks;
    // The base of the write is the current image, while the comparison uses what was last drawn. A
    // register that changed since then and was not edited therefore goes out with its newer value.
    ComBlocks write = ComBlocks::OfImage(m_nDevice);
    MotorWriteDraft draft;
    bool domainTooLong = false;
    ForEachRow([&](CGridCtrl* grid, int r, const ComRow& row) {
        const std::string text = Std(grid, r);
        // A cell still reading as it was drawn is left out, so the check applies to what the user
        // typed and not to values already in the device.
        if (!MotorWriteDraft::Changed(text, orvi::FormatSetting(shown.Words(row.block), row.field))) return;
        const int first = ComBlockFirstRegister(row.block);
        if (row.field.kind == SettingKind::Text) {
            // The length limit applies to encoded bytes after trailing blanks are trimmed, not to
            // characters: 32 bytes pass and 33 do not. Seventeen Hangul syllables at two bytes
            // each make 34 and are too long.
            const std::optional<std::string> bytes = orvi::DeviceTextForWrite(m_domainBytes, text);
            if (!bytes) draft.Refuse("The Domain Name holds a character the device cannot store");
            else if (orvi::TrimTrailingBlanks(*bytes).size() > static_cast<size_t>(row.field.length))
                domainTooLong = true;
            else {
                orvi::SetRecordText(write.server, row.field.offset, row.field.length, *bytes);
                // The text is stored directly instead of through Put, so the draft has to be told
                // separately that this field was typed.
                draft.MarkTyped(first, row.field);
            }
            return;
        }
        // Unit ids and ports are 16-bit registers: a number beyond them is refused; a
        // time zone is held within its limit.
        const std::optional<std::string> entry = row.field.choices != nullptr ? ChoiceEntry(row.field, text) : text;
        // Without an entry the block keeps the value read from the image.
        if (entry) draft.Put(write.Words(row.block), first, row.field, *entry);
    });
    // A name that is too long stays out of the write, while the other edited cells still go on to
    // be queued. This message gives way when the draft already holds a refusal.
    if (domainTooLong && draft.Refused().isEmpty()) orvi::ShowMessage("Max Length 32!!", this);
    // ComWrite takes the module id as a single word and the blocks in the order module, SNTP, Com,
    // server, which differs from the member order of ComBlocks.
    const ComWrite requests(write.module[0], write.sntp, write.com, write.server);
    QueueWrite(orvi::SettingRequestPlan().Add(requests.requests), draft);
}
