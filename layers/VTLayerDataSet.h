// Data sets read from a tape file or a TERSE file, written as a transmission of that data set
// (control records describing it, then its records) so that the XMIT reader loads them and
// every view, report and extraction works on them as on a received file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tape/VTTapeImage.h"
#include "terse/VTTerse.h"

using TVTLayerSink = std::function<void(const uint8_t* data, size_t len)>;

// The INMRECFM value of a record format written as "FB", "VBS", "U", "FBA" ... (0: none).
uint16_t RecfmValue(const std::wstring& recfm);

// The tape file as a transmission: an IEBCOPY unload (its first record a COPYR1) as an
// unloaded library, anything else as a sequential data set of the label's format (records
// of undefined format without labels). name: the data set name to give it.
void WriteTapeDataSet(TVTTapeImage& tape, const TVTTapeFile& file, const std::wstring& name,
                      const TVTLayerSink& sink);

// The TERSE file's records as a sequential data set of the format its header gives.
void WriteTerseDataSet(TVTTerseReader& reader, const std::wstring& name, uint64_t maxBytes,
                       const TVTLayerSink& sink);
