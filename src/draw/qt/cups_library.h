// SPDX-License-Identifier: MIT
// libcups, loaded when the program first prints rather than when it starts:
// the library and all it brings along (TLS, Kerberos, service discovery)
// take longer to load than the window takes to appear, and only printing
// needs them. The entries have the library's own signatures.
#pragma once

#include <cups/cups.h>

namespace wyn {

struct CupsLibrary {
  decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsGetOption) GetOption = nullptr;
  decltype(&cupsCreateJob) CreateJob = nullptr;
  decltype(&cupsStartDocument) StartDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDocument) FinishDocument = nullptr;
  decltype(&cupsCancelJob2) CancelJob2 = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsServer) Server = nullptr;
  decltype(&ippPort) Port = nullptr;
  decltype(&cupsEncryption) Encryption = nullptr;
  decltype(&httpConnect2) Connect2 = nullptr;
  decltype(&httpClose) Close = nullptr;

  // The library with every entry found, loaded on the first call (from any
  // thread); null when it is not installed or lacks an entry.
  static const CupsLibrary* Get();
};

} // namespace wyn
