// Tabs whose pages are not part of the program yet show an empty page. Each
// function is replaced by the page's own when that page joins.

#include "motor/MotorPage.h"

