#pragma once
// Keeps a recording's beat templates consistent while beats are attached to them or taken away: a template is made
// the first time a beat names it, erased when it loses its last beat, and the templates of each beat type are ranked
// by their beat count. The modifier owns nothing; it works on the container it was given.

#include "model/TemplateECG.h"

namespace Velt::Sordel {

class CTemplatesModifier {
public:
    using BeatPosition = CECGAnnotationSet::iterator;

    // "CTemplatesModifier: Invalid pTemplatesContainer pointer" for a null container.
    explicit CTemplatesModifier(CTemplatesContainer* pTemplatesContainer);

    CTemplatesContainer* GetTemplatesContainer() const { return m_pTemplates; }

    // The template stored under the id, unchanged; otherwise a new empty one of that type, stored under the id, after
    // which every template is ranked again.
    CTemplateECG* GetOrCreateTemplate(int templateId, int type);
    // Puts a beat (mode 2) that names a template into it, making the template when needed, and returns its index in
    // the template's start-ordered list; 0 and no change for any other annotation. Ranks are left as they were.
    int InsertBeat(BeatPosition beat);
    // InsertBeat, then the ranks follow.
    int AddBeat(BeatPosition beat);
    // InsertBeat for every annotation of the set, parents before their children, then one ranking. A refused beat
    // stops the walk: the beats before it stay in their templates and the ranks are not updated.
    void AddBeats(const CECGAnnotationSet* set);
    void AddBeats(const CECGAnnotationSet& set) { AddBeats(&set); }
    // Takes a beat that has a template out of it and returns the index it had (0 when it was not there or has no
    // template). A template left without beats is erased; the ranks follow.
    int RemoveBeat(BeatPosition beat);
    // Erases the template and ranks the rest; nothing at all for an id the container does not hold.
    void DeleteTemplate(int templateId);
    // Ranks 1, 2, 3 ... within each beat type, most beats first; equal counts put the higher id first.
    void RenumberTemplates();

protected:
    CTemplatesContainer* m_pTemplates;
};

} // namespace Velt::Sordel
