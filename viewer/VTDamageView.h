// A damaged file as the viewer offers and shows it, decided without a window: whether a file
// that failed to load is worth opening again with salvage (and the question put to the user),
// and, for a data set that a salvage load passed over damage in, the "Damaged" node's lines,
// the marks of the members that damage cut or lost, and what the status bar says of them.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "layers/VTLayer.h"
#include "xmit/VTXMIParser.h"

namespace vtview {

// True when the open of the file root stands for failed in a way that a salvage load may
// mend: the file is an XMIT file (by its first bytes) whose load raised e. Not for a file of
// another kind, nor for one that a transfer in text mode spoilt throughout.
bool CanSalvage(TVTLayerNode& root, const std::exception& e);
// The question of the box that offers it (Yes: open again with salvage), with the error.
std::wstring SalvageQuestion(const std::wstring& file, const std::exception& e);

// A long line cut at blanks into lines of at most width characters, the lines after the
// first indented by two blanks (a word longer than that stays whole). The text pane shows a
// damaged place's line so, at a readable size.
std::vector<std::wstring> WrapLine(const std::wstring& line, size_t width = 100);

// What damage did to a member.
enum class TDamageMark : uint8_t { dmNone, dmPartial, dmLost };

// The damage a salvage load of one data set passed over. Empty (Damaged() false) for a data
// set loaded without damage.
class TDamageView {
 public:
  TDamageView() = default;
  // From the parser's last load; the lines name no file (the tree shows it above them).
  explicit TDamageView(TVTXMIParser& p);

  bool Damaged() const { return !FLines.empty(); }
  // One line per damaged place, in file order: "Offset 5120: what; member C partial (...)".
  const std::vector<std::wstring>& Lines() const { return FLines; }
  int64_t LostCount() const { return FLost; }
  int64_t PartialCount() const { return FPartial; }

  TDamageMark Mark(const std::wstring& member) const;
  // The member's caption in the tree: "NAME (partial)", "NAME (lost)" or the name.
  std::wstring MemberCaption(const std::wstring& member) const;
  // Status bar, the file's and data set's nodes and the Damaged node: "Damaged file:
  // 2 damaged places, 3 members lost, 1 partial".
  std::wstring StatusText() const;
  // Status bar, a member damage touched: what is left of it; empty for a sound member.
  std::wstring MemberStatusText(const std::wstring& member) const;

  static const wchar_t* NodeCaption() { return L"Damaged"; }

 private:
  struct TMarked {
    TDamageMark Mark = TDamageMark::dmNone;
    int64_t Records = 0;
    int64_t Total = -1;
  };
  std::vector<std::wstring> FLines;
  std::map<std::wstring, TMarked> FMarks;
  int64_t FLost = 0;
  int64_t FPartial = 0;
};

}  // namespace vtview
