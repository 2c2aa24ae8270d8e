// Data sets read from a tape file or a TERSE file, written as a transmission of that data set
// (control records describing it, then its records) so that the XMIT reader loads them and
// every view, report and extraction works on them as on a received file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tape/VTTapeImage.h"
#include "terse/VTTerse.h"
#include "xmit/VTXMITWriter.h"

using TVTLayerSink = std::function<void(const uint8_t* data, size_t len)>;

// The INMRECFM value of a record format written as "FB", "VBS", "U", "FBA" ... (0: none).
uint16_t RecfmValue(const std::wstring& recfm);

// What the control records say of a tape file's data set: an IEBCOPY unload (its first
// record, first[0..len), a COPYR1) is an unloaded library, anything else a sequential data set
// of the label's format (records of undefined format without labels). name: the data set name
// to give it; first: null for a file without records.
TVTXMITDataSetInfo TapeDataSetInfo(const TVTTapeFile& file, const std::wstring& name, const uint8_t* first, size_t len);

// The TERSE file's records as a sequential data set of the format its header gives.
void WriteTerseDataSet(TVTTerseReader& reader, const std::wstring& name, uint64_t maxBytes,
                       const TVTLayerSink& sink);
