#include "bill/bill.h"

#include "platform/file.h"

namespace wyn {

bool CBill::LoadArchive(CReadFile&, ArchiveCause* pCause) {
  // Archives are not read yet.
  if (pCause)
    *pCause = ArchiveCause::generic;
  return false;
}

void CBill::MergeLines(std::vector<std::unique_ptr<CBillLine>>&) {}

void CBillLine::Serialize(CArchive&) {}

} // namespace wyn
