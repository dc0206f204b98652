// One register, one value: every screen of a meter or motor monitor that shows
// register values (live views, Status All pages, setting sheets, real-time
// trends, motor status, setting and alarm views) is opened on one prepared
// image, and where two screens show the same register they must show the same
// number.
//
// The image makes a value name its register. For the meters that keep 16- and
// 32-bit values, every register holds its own word (see Words), some of them
// with bit 15 set (a flag, or a negative signed reading); a number on a screen
// is matched against every reading of every register (16 bits unsigned, signed
// or without bit 15; 32 bits of a register pair, either word first, unsigned or
// signed) at the scales 1, 1/10 and 1/100. For the float readings of the 3600
// and the motor monitors every register pair holds its own float (see
// FloatValues). A number that matches at two scales says nothing and is passed
// over. Nothing maps registers to cells by hand: the screens' own texts (grid
// cells, labels, fields) and chart points say which register they show.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DrawnFromImage.h"
#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "platform/ChartCtrl.h"
#include "platform/GridCtrl.h"
#include "support/UserInput.h"
#include "trends/RealTimeTrendView.h"

namespace {

// The words: odd ones from 1001 up to 0x7FFF, and ones with bit 15 set whose
// other bits are 1004, 1006, 1014, 1016 ... in turn. No reading of one (16 bits
// unsigned, signed or without bit 15) ends in 0 or equals a reading of another,
// so a number read back at one scale is never another register's at another.
const std::vector<uint16_t>& Words() {
    static const std::vector<uint16_t> words = [] {
        std::vector<uint16_t> plain, flagged, w;
        for (int v = 1001; v < 0x8000; ++v) {
            if (v % 2 == 1) plain.push_back(static_cast<uint16_t>(v));
            if (v % 10 == 4 || v % 10 == 6) flagged.push_back(static_cast<uint16_t>(0x8000 | v));
        }
        for (size_t i = 0; i < plain.size() || i < flagged.size(); ++i) {
            if (i < plain.size()) w.push_back(plain[i]);
            if (i < flagged.size()) w.push_back(flagged[i]);
        }
        return w;
    }();
    return words;
}

// Registers whose words repeat: register r and r + WordCycle() hold one word,
// far above the highest register these meters' screens read.
int WordCycle() { return static_cast<int>(Words().size()); }

// The word of register r.
uint16_t WordOf(int r) { return Words()[r % WordCycle()]; }

void FillDistinctImage(int device) {
    std::vector<uint16_t> words(REGS_PER_DEVICE);
    for (int r = 0; r < REGS_PER_DEVICE; ++r) words[r] = WordOf(r);
    StoreRegisters(device, 0, words.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[device][tag] = 3;
}

void ClearImage(int device) {
    std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    StoreRegisters(device, 0, zeros.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[device][tag] = 0;
}

// The 3600 and the motor monitors keep most readings as floats of two
// registers. Their image holds, from register 0 on, one float per register pair:
// whole numbers from 1024 to 10239 that are no multiple of 10, so that a float
// shown at one scale (1, 1/10, 1/100, x10, x100 or x1000) is never another at
// another scale, nor a rounded one.
const std::vector<int>& FloatValues() {
    static const std::vector<int> values = [] {
        std::vector<int> v;
        for (int n = 1024; n < 10240; ++n)
            if (n % 10 != 0) v.push_back(n);
        return v;
    }();
    return values;
}

// The registers that hold floats, from 0: above every measurement of these
// meters (their settings blocks lie above it and hold zeros).
int FloatCycle() { return 2 * static_cast<int>(FloatValues().size()); }

enum class Image { WORDS, FLOATS_HIGH_FIRST, FLOATS_LOW_FIRST };
Image g_image = Image::WORDS;                 // the image of the running case
std::set<int64_t> g_floatImageWords;          // every word of a float image

void FillFloatImage(int device, bool lowWordFirst) {
    // Zero above the first cycle: no register shows another's float there.
    std::vector<uint16_t> words(REGS_PER_DEVICE, 0);
    g_floatImageWords = {0};
    for (int r = 0; r + 1 < FloatCycle(); r += 2) {
        const auto bits = std::bit_cast<uint32_t>(static_cast<float>(FloatValues()[(r % FloatCycle()) / 2]));
        const auto high = static_cast<uint16_t>(bits >> 16);
        const auto low = static_cast<uint16_t>(bits & 0xFFFF);
        words[r] = lowWordFirst ? low : high;
        words[r + 1] = lowWordFirst ? high : low;
        g_floatImageWords.insert(high);
        g_floatImageWords.insert(low);
    }
    StoreRegisters(device, 0, words.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[device][tag] = 3;
}

// What a raw reading is of: one register (any 16-bit reading) or a register pair
// (either word first); first is counted within the word cycle.
struct Source {
    enum Kind { WORD, PAIR_HIGH_FIRST, PAIR_LOW_FIRST, FLOAT } kind;
    int first;
    bool operator<(const Source& o) const { return kind != o.kind ? kind < o.kind : first < o.first; }
};

std::string Name(const Source& s) {
    switch (s.kind) {
        case Source::WORD: return "register " + std::to_string(s.first);
        case Source::PAIR_HIGH_FIRST: return "registers " + std::to_string(s.first) + "-" + std::to_string(s.first + 1);
        case Source::PAIR_LOW_FIRST:
            return "registers " + std::to_string(s.first) + "-" + std::to_string(s.first + 1) + " (low first)";
        default: return "float at registers " + std::to_string(s.first) + "-" + std::to_string(s.first + 1);
    }
}

// Every raw reading of every register of the cycle, and what it is of.
const std::map<int64_t, Source>& Readings() {
    static const std::map<int64_t, Source> readings = [] {
        std::map<int64_t, Source> m;
        for (int r = 0; r < WordCycle(); ++r) {
            const uint16_t w = WordOf(r);
            const uint16_t next = WordOf(r + 1);
            const Source word{Source::WORD, r};
            m.emplace(w, word);
            m.emplace(static_cast<int16_t>(w), word);
            m.emplace(w & 0x7FFF, word);
            const uint32_t high = (uint32_t{w} << 16) | next;
            const uint32_t low = (uint32_t{next} << 16) | w;
            m.emplace(high, Source{Source::PAIR_HIGH_FIRST, r});
            m.emplace(static_cast<int32_t>(high), Source{Source::PAIR_HIGH_FIRST, r});
            m.emplace(low, Source{Source::PAIR_LOW_FIRST, r});
            m.emplace(static_cast<int32_t>(low), Source{Source::PAIR_LOW_FIRST, r});
        }
        return m;
    }();
    return readings;
}

// The register a shown number is a reading of, at one of the scales; false when
// it is none (a label, a count, a setting's own number).
bool SourceOfWord(double shown, Source& source) {
    // Readings are 32 bits at most; a larger number (a float image word shown as
    // a float, say) is none, and would not fit the look-up's integers.
    if (!std::isfinite(shown) || std::fabs(shown) > 1e12) return false;
    int matches = 0;
    for (const double scale : {1.0, 10.0, 100.0}) {
        const double raw = shown * scale;
        const double whole = std::round(raw);
        if (std::fabs(raw - whole) > 1e-6 * std::max(1.0, std::fabs(raw))) continue;
        if (std::fabs(whole) < 1000.0) return false;  // below every word: not a reading
        const auto it = Readings().find(static_cast<int64_t>(whole));
        if (it != Readings().end()) {
            source = it->second;
            ++matches;
        }
    }
    return matches == 1;
}

// The float pair a shown number is, at one of the scales; a whole number that
// is also a word of the image (a register shown on its own) says nothing.
bool SourceOfFloat(double shown, Source& source) {
    if (!std::isfinite(shown) || std::fabs(shown) > 1e12) return false;
    if (shown == std::round(shown) && g_floatImageWords.count(static_cast<int64_t>(shown)) != 0) return false;
    int matches = 0;
    for (const double scale : {1.0, 10.0, 100.0, 0.1, 0.01, 0.001}) {
        const double value = shown * scale;
        const double whole = std::round(value);
        if (std::fabs(value - whole) > 1e-6 * std::fabs(value)) continue;
        const auto n = static_cast<int64_t>(whole);
        if (n < 1024 || n >= 10240 || n % 10 == 0) continue;
        const auto it = std::lower_bound(FloatValues().begin(), FloatValues().end(), n);
        source = Source{Source::FLOAT, 2 * static_cast<int>(it - FloatValues().begin())};
        ++matches;
    }
    return matches == 1;
}

bool SourceOf(double shown, Source& source) {
    return g_image == Image::WORDS ? SourceOfWord(shown, source) : SourceOfFloat(shown, source);
}

bool IsImageWord(int64_t v) {
    if (g_image != Image::WORDS) return g_floatImageWords.count(v) != 0;
    const auto it = Readings().find(v);
    return it != Readings().end() && it->second.kind == Source::WORD && v == WordOf(it->second.first);
}

// Per register: each number shown for it, and where.
using Shown = std::map<Source, std::map<double, std::set<std::string>>>;

void Note(Shown& shown, double value, const std::string& where) {
    Source source{};
    if (SourceOf(value, source)) shown[source][value].insert(where);
}

void NoteText(Shown& shown, const QString& text, const std::string& where) {
    // Whole numbers only: not the parts of "76.133.119.4" or "1.2.3".
    static const QRegularExpression number(QStringLiteral("(?<![\\d.])-?\\d+(\\.\\d+)?(?![\\d.])"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const QString token = it.next().captured(0);
        // "%X.%02X" of a word (a version) is no reading of it.
        const QString hex = QString(token).remove(QLatin1Char('.'));
        const int decimals = token.size() - token.indexOf(QLatin1Char('.')) - 1;
        if (token.contains(QLatin1Char('.')) && decimals == 2 && IsImageWord(hex.toLongLong(&ok, 16)) && ok) continue;
        const double value = token.toDouble(&ok);
        if (ok) Note(shown, value, where + " \"" + text.trimmed().toStdString() + "\"");
    }
}

std::string Where(const std::string& screen, const QWidget* w) {
    return screen + " " + w->metaObject()->className() +
           (w->objectName().isEmpty() ? std::string() : "(" + w->objectName().toStdString() + ")");
}

// Every number the view shows now: grid cells, labels, fields and chart points.
void CollectShown(QWidget* view, const std::string& screen, Shown& shown) {
    for (const CGridCtrl* grid : view->findChildren<CGridCtrl*>()) {
        if (!grid->isVisibleTo(view)) continue;
        const std::string where = Where(screen, grid);
        for (int r = grid->GetFixedRowCount(); r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c)
                NoteText(shown, grid->GetItemText(r, c),
                         where + " cell " + std::to_string(r) + "," + std::to_string(c));
    }
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) NoteText(shown, label->text(), Where(screen, w));
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) NoteText(shown, edit->text(), Where(screen, w));
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->lineEdit() == nullptr)
            NoteText(shown, combo->currentText(), Where(screen, w));
    }
    for (const QCustomPlot* plot : view->findChildren<QCustomPlot*>()) {
        if (!plot->isVisibleTo(view)) continue;
        for (int g = 0; g < plot->graphCount(); ++g) {
            const QCPGraph* graph = plot->graph(g);
            const std::string where = Where(screen, plot) + " graph " + graph->name().toStdString();
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
                if (std::isfinite(it->value)) Note(shown, it->value, where);
        }
    }
}

// A real-time trend plots one quantity per panel: every quantity in turn, four
// at a time, each panel at its fastest span ("5Min", one point a second) as the
// user sets it through "...".
void CollectTrendQuantities(CRealTimeTrendView* trend, const std::string& screen, Shown& shown) {
    trend->m_runSelectDialog = [](CTrendSelectDialog& dialog) {
        dialog.m_comboSpan->setCurrentIndex(0);
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    };
    for (CRealTimeTrendView::TrendPanel& panel : trend->m_Panel) userinput::ClickWidget(panel.select);
    const int count = trend->m_Panel[0].combo->count();
    for (int first = 0; first < count; first += TREND_PANELS) {
        for (int p = 0; p < TREND_PANELS; ++p)
            userinput::ChooseInList(trend->m_Panel[p].combo, std::min(first + p, count - 1));
        // A new quantity starts its chart afresh: wait for a point in each.
        const QList<QCustomPlot*> plots = trend->findChildren<QCustomPlot*>();
        const bool plotted = WaitFor(
            [&] {
                return std::all_of(plots.begin(), plots.end(), [](const QCustomPlot* p) { return PlottedPoints(p) > 0; });
            },
            std::chrono::seconds(20));
        ASSERT_TRUE(plotted) << screen << ": no points for the quantities from " << first;
        for (int p = 0; p < TREND_PANELS; ++p)
            CollectShown(trend->m_Panel[p].chart,
                         screen + " quantity \"" + trend->m_Panel[p].combo->currentText().toStdString() + "\"", shown);
    }
}

// One screen: a view kind opened for a device of a type, in a view mode, with
// a feeder (0: the input) selected in the device tree.
struct Screen {
    int kind;
    int viewMode;
    int feeder;
};

struct ModelCase {
    const char* name;
    int deviceType;
    std::vector<Screen> screens;
    Image image = Image::WORDS;
};

class OneValue : public ::testing::TestWithParam<ModelCase>, public ShellFixture {};

TEST_P(OneValue, EveryScreenShowsARegisterWithOneValue) {
    const ModelCase& model = GetParam();
    const InFolder inScratch(dir.path().toStdString());
    auto frame = MakeFrame();
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    frame->m_Device[0].nType = model.deviceType;
    g_image = model.image;
    if (model.image == Image::WORDS) FillDistinctImage(0);
    else FillFloatImage(0, model.image == Image::FLOATS_LOW_FIRST);

    Shown shown;
    for (const Screen& s : model.screens) {
        const std::string screen = std::string(FindViewKind(s.kind)->szClass) + " (view mode " +
                                   std::to_string(s.viewMode) + ", feeder " + std::to_string(s.feeder) + ")";
        SCOPED_TRACE(screen);
        frame->m_Device[0].nViewMode = s.viewMode;
        g_wSelectFeeder[0] = static_cast<uint16_t>(s.feeder);
        CDeviceView* view = OpenDeviceView(s.kind, frame.get(), 1, model.name);
        ASSERT_NE(view, nullptr);
        WaitUntilDrawnFromImage(view);
        CollectShown(view, screen, shown);
        if (auto* trend = dynamic_cast<CRealTimeTrendView*>(view)) CollectTrendQuantities(trend, screen, shown);
        for (QTabWidget* tab : view->findChildren<QTabWidget*>()) {
            for (int i = 0; i < tab->count(); ++i) {
                tab->setCurrentIndex(i);
                QApplication::processEvents();
                CollectShown(view, screen + " tab \"" + tab->tabText(i).trimmed().toStdString() + "\"", shown);
            }
        }
        delete ChildWindowOf(view);
        QApplication::processEvents();
    }

    // Which screens share registers, and how many: printed for the record.
    std::map<std::string, int> shared;
    for (const auto& [source, values] : shown) {
        std::set<std::string> screens;
        for (const auto& [value, places] : values)
            for (const std::string& place : places) screens.insert(place.substr(0, place.find(')') + 1));
        if (screens.size() > 1) {
            std::string key;
            for (const std::string& screen : screens) key += (key.empty() ? "" : " + ") + screen;
            ++shared[key];
        }
        if (values.size() < 2) continue;
        std::string list;
        for (const auto& [value, places] : values) {
            list += "\n  " + std::to_string(value) + " on";
            int n = 0;
            for (const std::string& place : places) {
                if (n++ == 4) {
                    list += "\n    ...";
                    break;
                }
                list += "\n    " + place;
            }
        }
        ADD_FAILURE() << model.name << ": " << Name(source) << " shows " << values.size() << " values:" << list;
    }
    for (const auto& [screens, count] : shared)
        std::cout << model.name << ": " << count << " registers on " << screens << "\n";
    // The screens showed the image: the comparison compared something.
    EXPECT_FALSE(shown.empty()) << model.name << ": no screen shows a value of the image";

    g_nAdminLevel = LOGIN_NONE;
    g_wSelectFeeder[0] = 0;
    ClearImage(0);
}

std::vector<ModelCase> Models() {
    RegisterViewFactories();
    return {
        {"3100", DEV_3100,
         {{VIEW_STATUS_3100, 0, 0}, {VIEW_STATUS_3100, 0, 1}, {VIEW_STATUS_3100, 1, 0}, {VIEW_STATUS_3100, 1, 1},
          {VIEW_STATUSALL_3100, 0, 0}, {VIEW_STATUSALL_3100, 1, 0}, {VIEW_SHEET_3100, 0, 0},
          {VIEW_TREND_3100, 0, 0}}},
        {"3500", DEV_3500,
         {{VIEW_STATUS_3500, 0, 1}, {VIEW_STATUSALL_3500, 0, 0}, {VIEW_SHEET_3500, 0, 0},
          {VIEW_TREND_3500, 0, 0}}},
        // The older 3500 setting views keep some feeder settings in other units
        // (the OC level in hundredths of a per cent, the target demand signed):
        // they are compared with the measurement screens, not with the sheet.
        {"3500_older_settings", DEV_3500,
         {{VIEW_STATUS_3500, 0, 1}, {VIEW_STATUSALL_3500, 0, 0}, {VIEW_SETTING_3500, 0, 0},
          {VIEW_FEEDER_3500, 0, 1}, {VIEW_DEMAND_3500, 0, 0}, {VIEW_TREND_3500, 0, 0}}},
        {"3512", DEV_3512,
         {{VIEW_STATUS_3500, 0, 1}, {VIEW_STATUSALL_3512, 0, 0}, {VIEW_SHEET_3512, 0, 0},
          {VIEW_TREND_3500, 0, 0}}},
        {"3600", DEV_3600,
         {{VIEW_STATUS_3600, 0, 1}, {VIEW_STATUSALL_3600, 0, 0}, {VIEW_SHEET_3600, 0, 0},
          {VIEW_VOLTAGE_3600, 0, 0}, {VIEW_TREND_3600, 0, 0}}},
        {"3600_floats", DEV_3600,
         {{VIEW_STATUS_3600, 0, 1}, {VIEW_STATUSALL_3600, 0, 0}, {VIEW_SHEET_3600, 0, 0},
          {VIEW_VOLTAGE_3600, 0, 0}, {VIEW_TREND_3600, 0, 0}},
         Image::FLOATS_LOW_FIRST},
        {"5000_floats", DEV_5000, {{VIEW_STATUS_BNX, 0, 0}, {VIEW_SETTING_BNX, 0, 0}, {VIEW_ALARM_BNX, 0, 0}},
         Image::FLOATS_HIGH_FIRST},
        {"5200_floats", DEV_5200, {{VIEW_STATUS_BNX, 0, 0}, {VIEW_SETTING_BNX, 0, 0}, {VIEW_ALARM_BNX, 0, 0}},
         Image::FLOATS_HIGH_FIRST},
    };
}

INSTANTIATE_TEST_SUITE_P(EveryModel, OneValue, ::testing::ValuesIn(Models()),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return std::string("M") + info.param.name;
                         });

}  // namespace
