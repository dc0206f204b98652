#pragma once
// The "Report" dialogs of the calibration pages and the report run behind each
// page's REPORT button.
//
// The dialog is raised through the dialog layer's prompt (PromptRequest::dialog);
// its answer is the dialog's texts, one "key=value" line each (keys template,
// report, mac, serial, tester, checker, model). A line that is absent keeps the
// prepared text, so an empty answer is OK on the texts as prepared.

#include <QDialog>
#include <QString>
#include <functional>
#include <map>

#include "factory/TestReport.h"

class CGridCtrl;
class QLineEdit;

class CCalibrationReportDialog : public QDialog {
    Q_OBJECT
public:
    QString m_strTemplateFile;  // 1009
    QString m_strReportFile;    // 1010
    QString m_strMacNo;         // 1238
    QString m_strSerialNo;      // 1008 (not on the 3100)
    QString m_strTester;        // 1011
    QString m_strChecker;       // 1012
    QString m_strModel;         // 1013

    // Forms the template and report file names from the current directory and
    // the prefilled texts, and shows the members.
    void OnInitDialog();
    // true: edits -> members; false: members -> edits.
    void UpdateData(bool saveAndValidate);
    QLineEdit* Edit(int control) const;

    // The members as the prompt's answer, and back.
    QString AnswerText() const;
    void ApplyAnswer(const QString& answer);

protected:
    CCalibrationReportDialog(orvi::ReportModel model, QWidget* parent);

private:
    void AddEdit(int control, const char* label, int y, int width, QString* member);
    void RecomputeReportFile();

    orvi::ReportModel m_model;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QString*> m_members;
};

class CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT : public CCalibrationReportDialog {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT(QWidget* parent = nullptr);
};

class CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT : public CCalibrationReportDialog {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT(QWidget* parent = nullptr);
};

// In the 3600 dialog every change of the Mac No. or Serial No. recomputes the
// report file name.
class CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT : public CCalibrationReportDialog {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT(QWidget* parent = nullptr);
};

// The report of a calibration page: texts of `device`, the dialog, the copy of the
// template, the cells (header and `grid` rows), then the report shown to the user.
void RunCalibrationReport(QWidget* page, orvi::ReportModel model, int device, const CGridCtrl* grid);

// Shows a written report (the system's spreadsheet program by default); tests
// install their own. Returns the previous opener.
using ReportOpener = std::function<void(const QString& path)>;
ReportOpener SetReportOpener(ReportOpener opener);
