// Opens arbitrary bytes as a file of layers and walks every layer a few deep: what each one
// is, its data set and members. Only EVTLayerError may come out; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "layers/VTLayer.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"

namespace {

const std::wstring& InputPath() {
  static const std::wstring path = vtplatform::TempFileName(L"fzl");
  return path;
}

void Walk(TVTLayerNode& n, int depth) {
  try {
    n.Kind();
    if (n.HasDataSet()) {
      TVTXMIParser& p = n.DataSet();
      TVTStringList lines;
      p.GetMemberList(lines);
    }
    if (depth >= 3) return;
    for (const auto& c : n.Children()) {
      Walk(*c, depth + 1);
      c->Release();
    }
  } catch (const EVTLayerError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    vtplatform::TVTFileStream out(InputPath(), vtplatform::TVTFileStream::TMode::Create);
    out.Write(data, size);
  }
  TVTLayerLimits limits;
  // Small: every input's layers are walked in moments (the reader of records has its own target).
  limits.MaxExpandedBytes = uint64_t(1) << 20;
  limits.SpillMemLimit = size_t(1) << 20;
  TVTLayerTree tree(InputPath(), limits);
  Walk(tree.Root(), 0);
  return 0;
}
