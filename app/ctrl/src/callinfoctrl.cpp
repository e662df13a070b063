// CCallInfoCtrl (see callinfoctrl.h). Its events and requests are table
// rows (tables/events_devices.tsv, forward_devices.tsv).

#include "mtc/ctrl/callinfoctrl.h"

CCallInfoCtrl::CCallInfoCtrl() { RegisterTableHandlers(); }

CCallInfoCtrl::~CCallInfoCtrl() = default;

void CCallInfoCtrl::RegisterHandlers() { RegisterTableHandlers(); }
