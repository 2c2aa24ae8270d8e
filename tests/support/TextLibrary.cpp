/*
 * Builds an XMIT PDS with one member per entry, each turned into 80-byte records and blocked at
 * 3120 bytes, which is 39 records.
 */
#include "support/TextLibrary.h"

#include <algorithm>
#include <cstddef>

namespace vttest {

Bytes TextLibrary(const std::string& dsn, const std::vector<TTextMember>& members) {
  TPDSDataSet ds;
  ds.DSName = dsn;
  ds.MaxRecordBytes = 8000;
  for (const TTextMember& m : members) {
    TPDSMember pm;
    pm.Name = m.Name;
    std::vector<Bytes> records;
    if (!m.Data.empty()) {
      for (size_t p = 0; p < m.Data.size(); p += 80) {
        Bytes r(m.Data.begin() + static_cast<std::ptrdiff_t>(p),
                m.Data.begin() + static_cast<std::ptrdiff_t>(std::min(p + 80, m.Data.size())));
        // Pads the last short record with 0x40, so 170 bytes make three records, the third holding
        // 10 data bytes and 70 pad bytes.
        r.resize(80, 0x40);
        records.push_back(r);
      }
    } else {
      records = FixedRecords(m.Lines, 80);
    }
    pm.Blocks = BlockFixed(records, 80, 3120);
    ds.Members.push_back(pm);
  }
  return TXmitBuilder().PDS(ds);
}

}  // namespace vttest
