#pragma once
// What the MtDcs task shares with the WebSocket client's socket thread: the
// creator flag and the saved conference result (the last join, kept up to
// date by conference-information results, sent to new API sessions). Both
// sit under one lock; every read is a whole copy.

#include <cstdint>
#include <string>

namespace mt {
class TDCSCreateConfResult;
}

void MtDcsSetCreator(bool creator);
bool MtDcsIsCreator();
// Replaces the saved result by a copy of `result`.
void MtDcsSaveConfResult(const mt::TDCSCreateConfResult& result);
// Sets confname, confmode and conftype (schema values: EmMtDcsConfMode,
// EmMtDcsConfType) of the saved result; the rest stays.
void MtDcsUpdateSavedConfInfo(const std::string& name, uint32_t confMode, uint32_t confType);
void MtDcsCopySavedConfResult(mt::TDCSCreateConfResult* out);
void MtDcsClearSavedConfResult();
