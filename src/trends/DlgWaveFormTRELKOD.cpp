/*
 * Draws a built-in test curve in a chart beside two buttons, with no device data involved. CLEAR
 * runs ClearTrelkodWaveChart alone; READ runs it first and then DrawTrelkodTestWave on the same
 * chart.
 */
#include "trends/DlgWaveFormTRELKOD.h"

#include "app/ViewKinds.h"
#include "platform/ChartCtrl.h"
#include "platform/DialogLayer.h"

// The base class is given the BNX view kind while the sizes come from the Trelkod kind, so the two
// constants are not interchangeable here.
CDlgWaveFormTRELKOD::CDlgWaveFormTRELKOD(QWidget* parent) : CDeviceView(VIEW_WAVE_BNX, parent) {
    setObjectName(QStringLiteral("CDlgWaveFormTRELKOD"));
    resize(ChildWidthOf(VIEW_WAVE_TRELKOD), ChildHeightOf(VIEW_WAVE_TRELKOD));
    m_btnClear = new QPushButton(QStringLiteral("CLEAR"), this);
    m_btnClear->setObjectName(QStringLiteral("IDC_BUTTON_1000"));
    m_btnClear->setGeometry(10, 10, 100, 34);
    m_btnRead = new QPushButton(QStringLiteral("READ"), this);
    m_btnRead->setObjectName(QStringLiteral("IDC_BUTTON_1162"));
    m_btnRead->setGeometry(10, 55, 100, 34);
    connect(m_btnClear, &QPushButton::clicked, this, &CDlgWaveFormTRELKOD::ClearTrelkodWaveChart);
    connect(m_btnRead, &QPushButton::clicked, this, &CDlgWaveFormTRELKOD::OnRead);

    m_Chart = new CChartCtrl(WAVE_TRELKOD_CHART_ID, this);
    m_Chart->setGeometry(130, 10, ChildWidthOf(VIEW_WAVE_TRELKOD) - 140, ChildHeightOf(VIEW_WAVE_TRELKOD) - 40);
    m_Chart->SetSetupFlag(1);
}

void CDlgWaveFormTRELKOD::ClearTrelkodWaveChart() {
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    m_Chart->ResetData(1, 1);
    for (int s = 0; s < 10; ++s) m_Chart->SetValue(s, 0, 0.0);
    m_Chart->Refresh();
    for (int s = 0; s < 5; ++s) {
        m_Chart->SetSeriesText(s, QStringLiteral("#%1").arg(s));
        m_Chart->SetSeriesVisible(s, true);
        m_Chart->SetSeriesStyle(s, 2);
    }
    if (!m_Chart->HasAnnotation()) {
        if (m_Chart->CreateAnnotationObject())
            m_Chart->SetAnnotationVisible(true);
        else
            orvi::ShowMessage(QStringLiteral("Failed to create Annotation Object"), this, orvi::MsgButtons::Ok, QString());
    }
    m_Chart->Refresh();
}

void CDlgWaveFormTRELKOD::DrawTrelkodTestWave() {
    m_Chart->ResetData(1, WAVE_TRELKOD_TEST_POINTS);
    int v = 0;
    for (int i = 0; i < WAVE_TRELKOD_TEST_POINTS; ++i) {
        // A triangle with steps of one: v climbs to 20 at i = 19, is back at 0 at i = 39, and ends
        // its third climb at 20 at i = 99. From i = 100 on it stays at 20.
        if (i < 100) v += ((i / 20) % 2 == 0) ? 1 : -1;
        m_Chart->SetValue(0, i, v);
    }
    m_Chart->Refresh();
}

// The order matters: the drawing step sets only points and values, while legend, visibility and
// style come from the clearing step.
void CDlgWaveFormTRELKOD::OnRead() {
    ClearTrelkodWaveChart();
    DrawTrelkodTestWave();
}
