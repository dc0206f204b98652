#include "settings/SettingPage.h"

#include "status/CtlColor.h"

CSettingPage::CSettingPage(QWidget* parent) : QWidget(parent) { WhitePageCtlColor(this); }

CSettingPage::~CSettingPage() = default;

void CSettingPage::OnInitDialog() { m_bInit = 1; }

void CSettingPage::StretchToView(int /*right*/, int /*bottom*/) {}
