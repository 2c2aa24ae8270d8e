// Unpacking a file with all its layers: every data set's members into a folder, a nested
// library (a member that is an XMIT file, a TERSE file...) into a folder named after its data
// set instead of a file, each data set of a tape a folder of its own, a ZIP archive's layers
// folders and its other entries files (in the archive's folders, names made safe as for members).
#pragma once

#include <functional>
#include <string>

#include "layers/VTLayer.h"
#include "xmit/VTXMIExtract.h"

// Told each outcome line ("Extracted 38 member(s) to ...") as the extraction goes on.
using TVTLayerLineFn = std::function<void(const std::wstring& line)>;

// Unpacks top and every layer below it into dir (with options.Subfolder, into a folder of dir
// named after top's data set or name). The members of each data set are written as
// ExtractAllMembers writes them, with the same safe names, link safety, file times, text options
// and, with options.Manifest, a manifest in each data set's folder. The first failure
// stops it: EVTLayerError naming the layer, or the file system's error. Without
// nestedLibraries a member that is a library stays a member's file (containers, a ZIP archive
// or a tape, are still unpacked to their data sets).
void ExtractLayers(TVTLayerNode& top, const std::wstring& dir, const TVTExtractOptions& options,
                   const TVTLayerLineFn& onLine, bool nestedLibraries = true);
