#pragma once
// Log modules of the terminal service (one definition for every source: the
// library is built in batches).

inline constexpr char kMdlMtService[] = "MDL_MTSERVICE";  // the application, the frame, most modules
inline constexpr char kMdlMtConf[] = "MDL_MTCONF";        // conference module, call, registration, conference control
inline constexpr char kMdlMtMc[] = "MDL_MTMC";            // conference control's data-store error
