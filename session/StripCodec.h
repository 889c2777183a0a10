#pragma once
// How the ECG strip of an analysis window becomes the aECG XML text stored (base64) in the session, and back: by
// default through the recording <-> document conversion; tests and tools may install other hooks.

#include "model/ECG.h"

#include <functional>
#include <string>

namespace Velt::Session {

struct CStripCodec {
    // The aECG XML text of a document whose first series holds the ECG.
    std::function<std::string(const CECG& ecg)> toXml;
    // The ECG of the first series of an aECG XML text; a text that does not parse gives an empty ECG.
    std::function<void(const std::string& xml, CECG& ecg)> fromXml;
};

// Installs the conversion; hooks left empty keep the built-in ones.
void SetStripCodec(const CStripCodec& codec);
const CStripCodec& GetStripCodec();

} // namespace Velt::Session
