#pragma once
// The one record in which every analysis result lives: a beat, a fiducial point, an RR or heart-rate value, a rhythm
// episode, a noise region, a measured quantity, an interpretation or a user's note. Positions are sample indices
// of the recording (fractions allowed); NaN means undefined.

#include "model/AnnotationID.h"
#include "model/AnnotationValue.h"
#include "model/LeadID.h"

#include <memory>
#include <string>

namespace Velt {

class CECGAnnotation {
public:
    explicit CECGAnnotation(const CAnnotationID& id);
    CECGAnnotation(const CECGAnnotation& other) = default;
    CECGAnnotation& operator=(const CECGAnnotation& other);
    ~CECGAnnotation() = default;

    const CAnnotationID& GetAnnotationID() const { return m_ID; }
    void SetAnnotationID(const CAnnotationID& id);
    AnnotationSpecification::ANNOTATION_TYPE GetType() const { return m_ID.GetType(); }
    AnnotationSpecification::ANNOTATION_MODE GetMode() const { return m_ID.GetMode(); }

    const CLeadID& GetLeadID() const { return m_LeadID; }
    void SetLeadID(const CLeadID& lead);

    double GetStart() const { return m_dStart; }
    void SetStart(double start) {
        m_dStart = start;
        NotePositionChange();
    }
    double GetEnd() const { return m_Extent.GetEnd(); }
    void SetEnd(double end) { m_Extent.SetEnd(end); }
    CAnnotationExtent& GetExtent() { return m_Extent; }
    const CAnnotationExtent& GetExtent() const { return m_Extent; }

    int GetTemplateNumber() const { return m_nTemplate; }
    void SetTemplateNumber(int number) { m_nTemplate = number; }
    // A beat or unconfirmed beat with a template number other than -1.
    bool HasTemplate() const;

    CAnnotationValue& GetValue() { return m_Value; }
    const CAnnotationValue& GetValue() const { return m_Value; }
    void SetValue(const std::string& text) { m_Value.SetText(text); }
    std::string GetValueText() const { return m_Value.ToString(); }
    std::string GetValueUnit() const { return m_Value.GetUnit(); }

    // (end - start) / rate in ms; "Start/End undefined" when either is NaN.
    double GetDurationMs(int samplingRate) const;
    double GetSecondDurationMs(int samplingRate) const;
    // Moves the start and the end (each when defined); the second interval stays.
    void Shift(double offset);

    // Starts within half a sample, same template number, value, lead, id and extent.
    bool operator==(const CECGAnnotation& other) const;
    bool operator!=(const CECGAnnotation& other) const { return !(*this == other); }

private:
    // A day of a recording holds some hundred thousand annotations, so the fields are laid out without gaps: the
    // template number takes the identifier's tail padding.
    double m_dStart;
    CLeadID m_LeadID;
    [[no_unique_address]] CAnnotationID m_ID;
    int m_nTemplate;
    CAnnotationExtent m_Extent;
    CAnnotationValue m_Value;
};

using CECGAnnotationPtr = std::shared_ptr<CECGAnnotation>;

// Start order: undefined starts after every defined one, and equivalent among themselves. A named function rather
// than operator< on the shared pointers, so that sets and maps of annotation pointers keep ordering by identity.
bool AnnotationStartLess(const CECGAnnotationPtr& a, const CECGAnnotationPtr& b);

} // namespace Velt
