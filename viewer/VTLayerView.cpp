#include "viewer/VTLayerView.h"

#include "common/VTStrUtils.h"
#include "layers/VTLayerFacts.h"
#include "platform/VTPlatform.h"
#include "viewer/VTDamageView.h"

namespace vtview {

namespace {

using IK = TLayerItemKind;

// What a layer the viewer shows holds, as status text; a layer that cannot be read says why.
std::wstring FactsOrError(TVTLayerNode& n) {
  try {
    return LayerNodeFacts(n);
  } catch (const EVTLayerError& e) {
    return L"Damaged: " + vtplatform::FromUtf8(e.what());
  }
}

TLayerChild DataSetChild(TVTLayerNode& n, TVTXMIParser& p) {
  const TTreeFacts f = TreeFactsOf(p);
  TLayerChild c;
  c.Item.Kind = IK::ikDataSet;
  c.Item.Node = &n;
  c.Item.Filled = true;
  c.Caption = f.DSName;
  c.Image = DataSetImage(f.UnloadType, f.RecordFormat);
  c.Members = f.Members;
  c.ExpandNow = true;
  c.Expandable = !c.Members.empty();
  return c;
}

// Items for the layers right below n (a ZIP archive's entries, a tape's files, the layer a
// sequential data set's records hold).
std::vector<TLayerChild> NodeChildren(TVTLayerNode& n) {
  std::vector<TLayerChild> out;
  for (const auto& c : n.Children()) {
    TLayerChild ch;
    ch.Item.Node = c.get();
    ch.Caption = c->Name();
    if (const TVTZipEntry* e = c->ZipEntry()) {
      ch.Item.Kind = IK::ikZipEntry;
      TVTLayerKind held = TVTLayerKind::lkNone;
      try {
        held = e->IsDirectory() ? TVTLayerKind::lkNone : c->PeekKind();
      } catch (const EVTLayerError&) {
        // Its first bytes cannot be had: opening it says why, on its own node.
        held = TVTLayerKind::lkXMIT;
      }
      ch.Expandable = held != TVTLayerKind::lkNone;
      ch.Image = e->IsDirectory() ? kImageFile : LayerImage(held);
    } else if (c->Role() == TVTNodeRole::nrTapeFile) {
      // A tape file holds a data set or a layer; a damaged one shows its error when expanded.
      ch.Item.Kind = IK::ikTapeFile;
      ch.Expandable = true;
      ch.Image = kImageTape;
    } else {
      ch.Item.Kind = IK::ikRecords;
      ch.Expandable = true;
      ch.Image = kImageNested;
    }
    out.push_back(std::move(ch));
  }
  return out;
}

// The names from below the file down to n, joined by "/" ("CH", "fsi120.aws/FILE0002").
std::wstring PathInFile(const TVTLayerNode& n) {
  const TVTLayerNode* root = &n;
  while (root->Parent()) root = root->Parent();
  const std::wstring path = n.Path();
  const size_t skip = root->Name().size() + 1;
  return path.size() > skip ? path.substr(skip) : path;
}

}  // namespace

int32_t LayerImage(TVTLayerKind k) {
  switch (k) {
    case TVTLayerKind::lkZip: return kImageZip;
    case TVTLayerKind::lkAWS:
    case TVTLayerKind::lkHET: return kImageTape;
    case TVTLayerKind::lkXMIT:
    case TVTLayerKind::lkTerse: return kImageNested;
    default: return kImageMember;
  }
}

std::vector<TLayerChild> LayerChildren(TVTLayerNode& n) {
  std::vector<TLayerChild> out;
  const TVTLayerKind k = n.Kind();
  if (k == TVTLayerKind::lkZip || k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET) return NodeChildren(n);
  if (!n.HasDataSet()) return out;  // plain data: nothing below
  TVTXMIParser& p = n.DataSet();
  if (p.HasMessage()) {
    TLayerChild m;
    m.Item.Kind = IK::ikMessage;
    m.Item.Node = &n;
    m.Item.Filled = true;
    m.Caption = MessageNodeCaption();
    m.Image = kImageMessage;
    out.push_back(std::move(m));
  }
  TLayerChild ds = DataSetChild(n, p);
  // A sequential data set whose records are a layer (an XMIT file written as a data set).
  if (p.UnloadType() == TVTUnloadType::utSeq && !n.Children().empty()) {
    ds.Item.Filled = false;
    ds.Expandable = true;
  }
  out.push_back(std::move(ds));
  return out;
}

std::vector<TLayerChild> ItemChildren(TLayerItem& item) {
  if (!item.Node) return {};
  switch (item.Kind) {
    case IK::ikMember: {
      TVTXMIParser& p = item.Node->DataSet();
      item.Inner = item.Node->FindChild(p.MemberName(item.Member));
      if (!item.Inner) return {};
      return LayerChildren(*item.Inner);
    }
    case IK::ikDataSet:
      // A library's members come with its node; a sequential data set's records may be a layer.
      if (item.Node->DataSet().UnloadType() != TVTUnloadType::utSeq) return {};
      return NodeChildren(*item.Node);
    case IK::ikMessage:
    case IK::ikError:
      return {};
    case IK::ikDamage: {
      // The Damaged node: one item per damaged place.
      std::vector<TLayerChild> out;
      if (item.Member >= 0) return out;
      const TDamageView damage(item.Node->DataSet());
      for (size_t i = 0; i < damage.Lines().size(); ++i) {
        TLayerChild c;
        c.Item.Kind = IK::ikDamage;
        c.Item.Node = item.Node;
        c.Item.Member = static_cast<int32_t>(i);
        c.Item.Filled = true;
        c.Caption = damage.Lines()[i];
        c.Image = kImageMessage;
        out.push_back(std::move(c));
      }
      return out;
    }
    default:
      return LayerChildren(*item.Node);
  }
}

std::vector<TLayerChild> DamageNode(TVTLayerNode& n) {
  if (!n.HasDataSet() || n.DataSet().Damage().empty()) return {};
  TLayerChild c;
  c.Item.Kind = IK::ikDamage;
  c.Item.Node = &n;
  c.Caption = TDamageView::NodeCaption();
  c.Image = kImageDamaged;
  c.Expandable = true;
  return {c};
}

TLayerChild ErrorChild(const TLayerItem& item, const std::exception& e) {
  TVTLayerKind k = TVTLayerKind::lkNone;
  TVTLayerNode* failed = item.Inner ? item.Inner : item.Node;
  try {
    if (item.Kind == IK::ikMember) {
      TVTXMIParser& p = item.Node->DataSet();
      k = MemberLayerKind(p, p.MemberName(item.Member));
    } else if (failed) {
      k = failed->PeekKind();
    }
  } catch (const std::exception&) {
    k = TVTLayerKind::lkNone;
  }
  TLayerChild c;
  c.Item.Kind = IK::ikError;
  c.Item.Node = failed;
  c.Item.Filled = true;
  try {
    c.Item.Error = vtplatform::FromUtf8(e.what());
  } catch (...) {
    c.Item.Error = L"The layer could not be read.";
  }
  c.Caption = L"Damaged " + (k == TVTLayerKind::lkNone ? std::wstring(L"layer") : LayerKindName(k));
  c.Image = kImageDamaged;
  return c;
}

TLayerChild FileItem(TVTLayerNode& root) {
  TLayerChild c;
  c.Item.Kind = IK::ikFile;
  c.Item.Node = &root;
  c.Caption = vtplatform::ExtractFileName(root.Name());
  c.Image = kImageFile;
  c.Expandable = true;
  return c;
}

TVTLayerKind MemberLayerKind(TVTXMIParser& p, const std::wstring& member) {
  try {
    if (!p.MemberHasData(member)) return TVTLayerKind::lkNone;
    const std::vector<uint8_t> head = p.DataHead(member, kLayerHeadBytes);
    return RecogniseLayer(head.data(), head.size(), -1);
  } catch (const std::exception&) {
    return TVTLayerKind::lkNone;  // its own views say what is wrong with it
  }
}

TVTXMIParser* ItemParser(const TLayerItem& item) {
  if (!item.Node) return nullptr;
  switch (item.Kind) {
    case IK::ikMessage:
    case IK::ikDataSet:
    case IK::ikMember:
    case IK::ikDamage:
      return &item.Node->DataSet();
    case IK::ikFile:
    case IK::ikZipEntry:
    case IK::ikTapeFile:
    case IK::ikRecords:
      // The file's data set is loaded when the file opens; an entry's or tape file's once its
      // node has been expanded.
      if (item.Kind != IK::ikFile && !item.Filled) return nullptr;
      try {
        return item.Node->HasDataSet() ? &item.Node->DataSet() : nullptr;
      } catch (const EVTLayerError&) {
        return nullptr;
      }
    case IK::ikError:
      break;
  }
  return nullptr;
}

std::wstring ItemStatusText(const TLayerItem& item, TVTXMIParser* parser) {
  if (item.Kind == IK::ikError) return L"Damaged: " + item.Error;
  if (!item.Node) return L"";
  TVTLayerNode& n = *item.Node;
  // A data set that came as an XMIT file: who sent it, what it is.
  const bool sent = parser && !n.SyntheticDataSet();
  // A data set a salvage load passed over damage in says so first.
  const bool damaged = parser && !parser->Damage().empty();
  const auto damageFirst = [&](std::wstring text) {
    return damaged ? TDamageView(*parser).StatusText() + L". " + text : text;
  };
  switch (item.Kind) {
    case IK::ikFile:
      if (sent) return damageFirst(FileInfoText(FileFactsOf(*parser)));
      return FactsOrError(n);
    case IK::ikZipEntry:
      return L"ZIP entry " + n.Name() + L": " + FactsOrError(n);
    case IK::ikTapeFile:
    case IK::ikRecords:
      return FactsOrError(n);
    case IK::ikMessage:
    case IK::ikDataSet:
    case IK::ikMember: {
      std::wstring s;
      // Below the file, the layer's path within it (the title bar names the file).
      if (n.Role() != TVTNodeRole::nrFile) s = L"In " + PathInFile(n) + L": ";
      if (!parser) return s;
      // A member whose layer has been opened: what that layer is (a nested library: who sent it).
      if (item.Kind == IK::ikMember && item.Inner) {
        TVTLayerNode& in = *item.Inner;
        try {
          if (in.HasDataSet() && !in.SyntheticDataSet())
            return s + L"Nested " + LayerKindName(in.Kind()) + L": " + FileInfoText(FileFactsOf(in.DataSet()));
        } catch (const EVTLayerError& e) {
          return s + L"Damaged: " + vtplatform::FromUtf8(e.what());
        }
        return s + L"Nested " + FactsOrError(in);
      }
      if (item.Kind == IK::ikMember && damaged) {
        const std::wstring cut = TDamageView(*parser).MemberStatusText(parser->MemberName(item.Member));
        if (!cut.empty()) return s + cut;
      }
      if (sent) return s + damageFirst(FileInfoText(FileFactsOf(*parser)));
      return s + damageFirst(FactsOrError(n));
    }
    case IK::ikDamage: {
      if (!parser) return L"";
      const TDamageView damage(*parser);
      if (item.Member < 0 || static_cast<size_t>(item.Member) >= damage.Lines().size()) return damage.StatusText();
      return damage.Lines()[static_cast<size_t>(item.Member)];
    }
    case IK::ikError:
      break;
  }
  return L"";
}

std::vector<std::wstring> LayerSummaryLines(const TLayerItem& item) {
  std::vector<std::wstring> lines;
  if (item.Kind == IK::ikError) {
    lines.push_back(L"This layer could not be opened:");
    lines.push_back(L"");
    lines.push_back(item.Error);
    return lines;
  }
  if (item.Kind == IK::ikDamage && item.Node) {
    // The Damaged node: every damaged place; one of them: that place.
    const TDamageView damage(item.Node->DataSet());
    const size_t count = damage.Lines().size();
    const bool one = item.Member >= 0 && static_cast<size_t>(item.Member) < count;
    lines.push_back(damage.StatusText() + L".");
    lines.push_back(L"Only the readable part of the data set was opened. Damaged places:");
    lines.push_back(L"");
    const size_t from = one ? static_cast<size_t>(item.Member) : 0;
    const size_t to = one ? from + 1 : count;
    for (size_t i = from; i < to; ++i)
      for (std::wstring& piece : WrapLine(damage.Lines()[i])) lines.push_back(std::move(piece));
    return lines;
  }
  if (!item.Node) return lines;
  TVTLayerNode& n = *item.Node;
  lines.push_back(n.Path());
  lines.push_back(L"  " + FactsOrError(n));
  if (!item.Filled) return lines;
  try {
    const TVTLayerKind k = n.Kind();
    if (k == TVTLayerKind::lkZip || k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET) {
      lines.push_back(L"");
      for (const auto& c : n.Children()) {
        std::wstring name = c->Name();
        name += std::wstring(name.size() < 44 ? 44 - name.size() : 2, L' ');
        std::wstring facts;
        // An entry is described without being opened (inflating it all for a line is too much).
        if (const TVTZipEntry* e = c->ZipEntry())
          facts = e->IsDirectory() ? L"folder" : LayerKindName(c->PeekKind()) + L", " + ByteCountText(static_cast<int64_t>(e->Size));
        else
          facts = FactsOrError(*c);
        lines.push_back(L"  " + name + facts);
      }
    }
  } catch (const EVTLayerError& e) {
    lines.push_back(L"");
    lines.push_back(L"Damaged: " + vtplatform::FromUtf8(e.what()));
  }
  return lines;
}

std::vector<std::wstring> TapeBlockLines(TVTLayerNode& tapeFile, size_t maxBlocks) {
  std::vector<std::wstring> lines;
  const TVTTapeFile* f = tapeFile.TapeFile();
  TVTTapeImage* tape = tapeFile.Parent() ? tapeFile.Parent()->Tape() : nullptr;
  if (!f || !tape) return lines;
  lines.push_back(tapeFile.Path());
  lines.push_back(L"  Block       Offset      Length  First bytes");
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  size_t n = 0;
  try {
    tape->ForEachBlockAt(*f, TVTTapeMark{f->Offset, 0}, [&](const uint8_t* p, size_t len, const TVTTapeMark& at) {
      if (n == maxBlocks) {
        lines.push_back(L"  ... (more blocks follow)");
        return false;
      }
      ++n;
      std::wstring num = vtstr::FormatThousands(static_cast<int64_t>(n));
      std::wstring off = vtstr::FormatThousands(at.Offset);
      std::wstring size = vtstr::FormatThousands(static_cast<int64_t>(len));
      std::wstring line = L"  " + std::wstring(num.size() < 7 ? 7 - num.size() : 0, L' ') + num + L"  " +
                          std::wstring(off.size() < 11 ? 11 - off.size() : 0, L' ') + off + L"  " +
                          std::wstring(size.size() < 10 ? 10 - size.size() : 0, L' ') + size + L"  ";
      for (size_t i = 0; i < len && i < 24; ++i) {
        line += kHex[p[i] >> 4];
        line += kHex[p[i] & 15];
        if (i % 4 == 3) line += L' ';
      }
      lines.push_back(line);
      return true;
    });
  } catch (const std::exception& e) {
    lines.push_back(L"");
    lines.push_back(L"Damaged: " + vtplatform::FromUtf8(e.what()));
  }
  return lines;
}

TLayerCommands CommandsFor(const TLayerItem& item, bool hasParser) {
  TLayerCommands c;
  c.SaveData = true;
  switch (item.Kind) {
    case IK::ikMember:
      c.SaveRaw = c.LowLevel = c.Extract = hasParser;
      c.OpenInPlace = item.HoldsLayer == 1;
      break;
    case IK::ikDataSet:
      c.SaveRaw = c.LowLevel = c.Extract = hasParser;
      break;
    case IK::ikMessage:
      c.LowLevel = c.Extract = hasParser;
      break;
    case IK::ikFile:
      // Everything below the file, whatever it holds; its data set's commands as before.
      c.Extract = true;
      c.SaveRaw = c.LowLevel = hasParser;
      break;
    case IK::ikTapeFile:
      c.LowLevel = true;  // its blocks
      c.Extract = hasParser;
      break;
    case IK::ikZipEntry:
    case IK::ikRecords:
      c.LowLevel = c.Extract = hasParser;
      break;
    case IK::ikError:
    case IK::ikDamage:
      break;
  }
  return c;
}

vtcmd::TVTNodeKind DialogNodeKind(TLayerItemKind k) {
  switch (k) {
    case IK::ikFile: return vtcmd::TVTNodeKind::nkFile;
    case IK::ikDataSet: return vtcmd::TVTNodeKind::nkDataSet;
    case IK::ikMember: return vtcmd::TVTNodeKind::nkMember;
    case IK::ikMessage: return vtcmd::TVTNodeKind::nkMessage;
    default: return vtcmd::TVTNodeKind::nkNone;
  }
}

TInfoPanel MemberInfoPanel(TVTXMIMemberContentType ct, TVTLayerKind holds) {
  TInfoPanel p = InfoPanelFor(ct);
  if (holds == TVTLayerKind::lkNone) return p;
  if (!p.Has) {
    // A layer no content type names (a TERSE file, a HET tape).
    p.Has = true;
    p.Line1 = L"This data appears to be an embedded " + LayerKindName(holds) + L".";
    p.Line2 = L"Click \"Save\" to export the data to a new file.";
    switch (holds) {
      case TVTLayerKind::lkTerse: p.DerivedExt = L".trs"; break;
      case TVTLayerKind::lkHET: p.DerivedExt = L".het"; break;
      case TVTLayerKind::lkAWS: p.DerivedExt = L".aws"; break;
      case TVTLayerKind::lkZip: p.DerivedExt = L".zip"; break;
      default: p.DerivedExt = L".xmi"; break;
    }
  }
  p.Line2 = L"Click \"Open\" to show its contents below this member.  " + p.Line2;
  p.OpenVisible = true;
  return p;
}

}  // namespace vtview
