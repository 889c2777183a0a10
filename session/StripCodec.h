#pragma once
// How the ECG strip of an analysis window becomes the aECG XML text stored (base64) in the session, and back. The
// recording <-> document conversion lives above this library, so the session asks for it through these two hooks;
// until a program installs them, strips travel as the window ECG's own aECG series (its signal is not rebuilt).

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
