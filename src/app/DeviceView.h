#pragma once
// Base of every device view: takes the selected device at creation, registers in
// the document's table of open views under its kind and clears its slot when it
// is destroyed.

#include <QWidget>

class CDeviceView : public QWidget {
    Q_OBJECT
public:
    // viewKind: the kind the view is known under in the table.
    explicit CDeviceView(int viewKind, QWidget* parent = nullptr);
    ~CDeviceView() override;

    const int m_nDevice;    // g_nSelectDevice at creation, 0 when out of range
    const int m_nViewKind;
};
