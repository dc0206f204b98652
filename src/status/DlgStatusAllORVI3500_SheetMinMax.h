#pragma once
// "Status Min Max": the seventh page of the 3500 and 3512 "Status All" sheets.
// Average, minimum and maximum of the phase voltages, the line voltages and the
// temperature, for the present and for the last completed interval (MinMaxRecord,
// registers 5920 to 5999), one grid of nine value rows.

#include "records/RecordConverters.h"
#include "status/StatusGridPage.h"

class CDlgStatusAllORVI3500_SheetMinMax : public CStatusGridPage<MinMaxRecord> {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3500_SheetMinMax(QWidget* parent = nullptr);

    // The page's table (10 rows, 13 columns).
    static StatusGridTable<MinMaxRecord> MakeGridTable();

protected:
    MinMaxRecord LoadData(int device) const override;
};
