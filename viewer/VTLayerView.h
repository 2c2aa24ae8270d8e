// The layers of a file as the viewer's tree shows them, decided without a window: what items
// a layer puts below its node (a ZIP archive's entries, a tape's files, a data set's message,
// data set and members), their captions and pictures, which of them get an expand button, what
// the status bar says for each kind of item and which commands each offers. The Win32 layer
// (MainTree.cpp) keeps one TLayerItem per tree item and only applies these answers.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "layers/VTLayer.h"
#include "viewer/VTCommands.h"
#include "viewer/VTViewLogic.h"
#include "xmit/VTXMIParser.h"

namespace vtview {

// What a tree item stands for.
enum class TLayerItemKind : uint8_t {
  ikFile,      // the file itself
  ikZipEntry,  // an entry of a ZIP archive
  ikTapeFile,  // a file of a tape image
  ikRecords,   // the layer a sequential data set's records hold
  ikMessage,   // the message sent ahead of a data set
  ikDataSet,   // a data set
  ikMember,    // a member of a data set (it may hold a layer of its own)
  ikError,     // a layer that could not be opened: its error
  ikDamage     // what a salvage load passed over: the Damaged node (Member -1) below a data
               // set's node, and one node per damaged place (Member: its index)
};

// The tree's items. Node is the layer the item stands for (file, entry, tape file, records)
// or, for a message, data set or member, the layer whose data set it belongs to; for an error,
// the layer that failed.
struct TLayerItem {
  TLayerItemKind Kind = TLayerItemKind::ikFile;
  TVTLayerNode* Node = nullptr;
  int32_t Member = -1;             // a member: its index in the data set's member list
  TVTLayerNode* Inner = nullptr;   // a member holding a layer: that layer, once opened
  bool Filled = false;             // the items below it have been made
  int8_t HoldsLayer = -1;          // a member: not known yet (-1), no (0), yes (1)
  std::wstring Error;              // an error item: what failed
};

// Items to add below an item, in order, with what the tree shows of them.
struct TLayerChild {
  TLayerItem Item;
  std::wstring Caption;
  int32_t Image = 0;
  bool Expandable = false;           // gets an expand button (its items are made when expanded)
  bool ExpandNow = false;            // a data set: its members are added at once, expanded
  std::vector<std::wstring> Members; // a data set's members, in its member list's order
};

// More pictures of the tree's nodes (besides those of VTViewLogic.h).
enum : int32_t {
  kImageNested = 16,   // a member that holds a layer
  kImageZip = 17,      // a ZIP archive, or an entry that holds a layer
  kImageTape = 18,     // a tape image, or one of its files
  kImageDamaged = 19   // a layer that could not be opened
};

// The items below the node of layer n (the file, an entry, a tape file, a member's layer, a
// sequential data set's records): a ZIP archive's entries, a tape's files, else its data set's
// message and data set (whose members come with it). Opens n (and its data set); raises
// EVTLayerError when that fails.
std::vector<TLayerChild> LayerChildren(TVTLayerNode& n);

// The items an item puts below it when it is expanded: those of its layer (LayerChildren); for
// a member, of the layer it holds (none when it holds none); for a sequential data set, the
// layer its records hold. Raises EVTLayerError (or the reader's error) when that fails.
std::vector<TLayerChild> ItemChildren(TLayerItem& item);
// The Damaged node of the data set of layer n, when a salvage load of it passed over damage
// (its items, one per damaged place, are ItemChildren's); none (empty) for a sound data set.
std::vector<TLayerChild> DamageNode(TVTLayerNode& n);
// The item that shows why an item's layer could not be opened ("Damaged XMIT file"), with the
// error's text (which names the layer's path).
TLayerChild ErrorChild(const TLayerItem& item, const std::exception& e);

// The file's own item, named after the file (the picture of a data set's file; an archive's or
// a tape's is LayerImage of its kind).
TLayerChild FileItem(TVTLayerNode& root);
// The picture of a node that holds a layer of this kind (a member's when none).
int32_t LayerImage(TVTLayerKind k);

// What the first bytes of a member are (lkNone: plain data, or unreadable).
TVTLayerKind MemberLayerKind(TVTXMIParser& p, const std::wstring& member);

// The parser whose views an item shows: its data set's (message, data set, member) or, for
// the file, a ZIP entry or a tape file that hold a data set, theirs. Null when it has none.
// Loads no data set that has not been loaded.
TVTXMIParser* ItemParser(const TLayerItem& item);

// Status panel 0 for an item. A data set sent as an XMIT file says who sent it (as the file
// of a plain XMIT file always has), below the file after its path there ("In CH: XMI was
// created by..."); a layer says what it is and holds; an error says what failed. parser is
// the item's data set (ItemParser), or null.
std::wstring ItemStatusText(const TLayerItem& item, TVTXMIParser* parser);

// The lines the text pane shows for an item that has no view of its own (an entry, a tape file,
// the file of a ZIP archive or tape, an error): what it is and what it holds.
std::vector<std::wstring> LayerSummaryLines(const TLayerItem& item);

// The low-level view of a tape file: its blocks as the tape holds them, one line each (number,
// offset in the image, length, the first bytes in hexadecimal), at most maxBlocks of them; a
// damaged block ends the list with what is wrong.
std::vector<std::wstring> TapeBlockLines(TVTLayerNode& tapeFile, size_t maxBlocks = 200000);

// The commands that act on the selected item's layer, and whether the item offers them.
struct TLayerCommands {
  bool SaveData = false;   // the pane's lines (any item that shows lines)
  bool SaveRaw = false;    // a member's or a data set's host bytes
  bool LowLevel = false;   // the records of the layer's data set; a tape file's blocks
  bool Extract = false;    // the data set, or everything below the file
  bool OpenInPlace = false;  // a member holding a layer
};
TLayerCommands CommandsFor(const TLayerItem& item, bool hasParser);

// The node kind the file dialogs' proposed names go by.
vtcmd::TVTNodeKind DialogNodeKind(TLayerItemKind k);

// The information panel of a member: that of its content type and, for a member that holds a
// layer, the offer to open it in place.
TInfoPanel MemberInfoPanel(TVTXMIMemberContentType ct, TVTLayerKind holds);
// The caption of the panel's button that opens a member's layer below it.
inline const wchar_t* OpenInPlaceCaption() { return L"Open"; }

}  // namespace vtview
