/*
 * Keeps two lists of editing steps and moves a step from one to the other by applying its opposite
 * to the recording. ReceiveData fills the undo list from the edit messages and remembers the
 * selected position that goes with each step. Run takes the newest step of one list, has Restore
 * change the recording on the progress dialog's thread, and puts the change record of that work on
 * the other list. Redo is the same Run with the lists swapped, so CRedoModule holds no steps and
 * works through the undo module. While the recording is confirmed, both commands are disabled and
 * Run does nothing.
 */
#include "modules/undo/UndoModule.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/Holter.h"
#include "model/TemplateECG.h"
#include "model/editing/DataEditing.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"
#include "session/SessionFile.h"
#include "vcore/ShortCutKeys.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <list>
#include <optional>
#include <utility>

namespace Velt::Undo {

using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;
using Editing::CChangesObject;
using Editing::Position;

namespace {

// The toolbar button: an arrow turning back to the left, dark when enabled, grey when not.
QImage UndoButtonImage(bool enabled) {
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the background must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = enabled ? QColor(30, 70, 140) : QColor(150, 150, 150);
    painter.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath path;
    path.moveTo(8, 10);
    path.lineTo(15, 10);
    path.cubicTo(23, 10, 23, 21, 15, 21);
    path.lineTo(10, 21);
    painter.drawPath(path);
    painter.setBrush(colour);
    // Without a pen the arrowhead keeps the exact size of its polygon, with its tip at x = 3 and
    // its base at x = 10, where the line's thick stroke would otherwise widen it.
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(10, 4.5), QPointF(10, 15.5)}));
    return image;
}

// The item's text with the current key of its feature after a tab, as the key table writes it.
std::string MenuText(const std::string& item, const Velt::Core::CShortCutKeys* keys, const char* feature) {
    // With no key table, or no key set for the feature, the item is shown alone without a trailing
    // tab.
    const std::string key = keys ? keys->GetFeatureFullLabel(feature) : std::string();
    return key.empty() ? item : item + "\t" + key;
}

} // namespace

CUndoModule::CUndoModule() : CCommandModule(Names::kUndoModuleName) {
    m_sMenuName = "Edit";
    m_iMenuPosition = 1;
    m_sMenuItemName = "Undo";
    m_iMenuItemPosition = 0;
    m_bMenuItemSeparatorBefore = false;
    m_uiToolbarButtonPosition = 4;
    m_bToolbarButtonSeparatorBefore = false;
    m_bToolbarButtonSeparatorAfter = false;
    m_bmpToolbarButton.Attach(UndoButtonImage(true));
    m_bmpToolbarButtonDisabled.Attach(UndoButtonImage(false));
}

// Several callers pass the address of a local object, so a receiver must copy what it wants to
// keep, as ReceiveData does with the change record.
template <class T> void CUndoModule::Send(unsigned int id, const T& data, const std::string& receiver) {
    SendDataNow(id, data, receiver);
}

// A missing key table is not an error: m_pKeys stays null, no shortcut is added, and the menu text
// goes without a key. CRedoModule reads the same pointer through Keys(), so it must register after
// this module.
void CUndoModule::OnRegister() {
    try {
        GetSharedObject(Shared::kShortCutKeysMap, m_pKeys);
    } catch (const std::exception&) {
        m_pKeys = nullptr;
    }
    // The group is this module's name, so that the key dispatch delivers the feature here.
    if (m_pKeys)
        m_pKeys->AddFeature(kFeature, 17, 90, "Undo", Names::kUndoModuleName);
}

void CUndoModule::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    // The kept steps describe edits of the recording being dropped and would make no sense on
    // another one, so both lists go with it.
    case kDataClear:
        m_pRecording = nullptr;
        m_dPosition = 0;
        m_Steps.clear();
        m_Redo.clear();
        break;
    case kDataRecording:
        Velt::Framework::CastData(data, m_pRecording);
        break;
    case kDataEdited: {
        Editing::CChangedDataDetails* changes = nullptr;
        Velt::Framework::CastData(data, changes);
        // Such a message leaves both lists as they are, so the steps that can be undone or redone
        // stay available.
        if (!m_pRecording || !changes || changes->m_bNotUndoable)
            break;
        // At five steps the oldest is dropped first: with steps 1 to 5 kept, a sixth leaves 2 to
        // 6.
        if (m_Steps.size() >= kDepth)
            m_Steps.pop_front();
        m_Steps.push_back({m_dPosition, sender ? sender : "", *changes});
        // The redo steps were recorded against the state before this edit and can no longer be
        // applied to it.
        m_Redo.clear();
        break;
    }
    case kDataSelection:
        Velt::Framework::CastData(data, m_dPosition);
        break;
    case kDataShortcutFeature: {
        std::string feature;
        Velt::Framework::CastData(data, feature);
        if (feature != kFeature)
            break;
        {
            // Execute sends messages from within this receive call, so the guard has to live until
            // it returns.
            const COutBoundOn on(*this);
            Execute();
        }
        break;
    }
    default:
        break;
    }
}

// The status module is asked on each call and nothing is kept here, so a confirmation or its
// removal takes effect at once for the menu and for Run.
bool CUndoModule::IsConfirmed() {
    return AskRegisteredModule<Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName).m_eStatus ==
           Editing::CONFIRMED;
}

void CUndoModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    // The text is built anew each time, so a changed key assignment shows up in the menu.
    pCmdUI->SetText(MenuText(m_sMenuItemName, m_pKeys, kFeature));
    // Beat editing is locked while the record is confirmed, and so is undo.
    pCmdUI->Enable(!m_Steps.empty() && !IsConfirmed());
}

void CUndoModule::Execute() {
    Run(m_Steps, m_Redo);
}

// Works the same in both directions. With three undo steps and no redo step, an undo leaves two
// and one, and a redo brings back three and none.
void CUndoModule::Run(std::deque<CUndoData>& from, std::deque<CUndoData>& to) {
    if (from.empty() || IsConfirmed())
        return;
    Velt::Platform::CWaitCursorScope wait;
    // A copy, because the module name and position are still needed after pop_back has destroyed
    // the element.
    const CUndoData entry = from.back();
    // The opposite step keeps the same position and module, so taking it back leads to the same
    // page and place.
    CUndoData inverse{entry.position, entry.module, {}};
    std::string failure;
    Velt::Graphics::CProgressDialog progress("Undo", 500, true, false, false);
    // The job holds references to this function's locals, so they must outlive it; DoModal may not
    // return before the job has ended.
    progress.SetSingleJOB(Velt::Graphics::CProgressDialog::JobPair(
        [this, &entry, &inverse, &failure] {
            // An exception must not leave the dialog's worker thread, so its text is carried back
            // and shown after DoModal.
            try {
                Restore(entry, inverse.changes);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        },
        "Restoring...."));
    progress.DoModal();
    // The step is gone whether or not it could be undone; what was done can be taken back in turn.
    from.pop_back();
    if (failure.empty()) {
        if (to.size() >= kDepth)
            to.pop_front();
        to.push_back(std::move(inverse));
    } else {
        Velt::Platform::MessageBox("Unable to undo the last step: " + failure, "Undo",
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONERROR);
    }
    // These messages also go out after a failure, since Restore may have changed part of the
    // recording before it threw. The change record sent is empty: it says that something changed
    // without listing what. The position comes last, once the modules have heard of the change.
    Send(kDataShowPage, std::pair<std::string, std::list<std::string>>(entry.module, {}), Names::kMainFrameModuleName);
    Editing::CChangedDataDetails changed;
    Send(kDataEdited, &changed, Velt::Framework::ALL_MODULES);
    Send(kDataSelection, entry.position, Velt::Framework::ALL_MODULES);
}

bool CUndoModule::Restore(const CUndoData& entry, Editing::CChangedDataDetails& inverse) {
    // Without a recording nothing is touched, and inverse stays empty.
    if (!m_pRecording)
        return false;
    return entry.changes.m_bHasSnapshot ? RestoreFullState(entry, inverse) : RestoreChanges(entry, inverse);
}

bool CUndoModule::RestoreFullState(const CUndoData& entry, Editing::CChangedDataDetails& inverse) {
    Velt::Platform::CWaitCursorScope wait;
    // The state as it is now, so that the undo can be taken back.
    const auto current = AskRegisteredModule<Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName);
    // This must come before LoadSessionImage, which replaces the very state that is being saved.
    // The status text is stored along with it because the way back restores the status too.
    Velt::Session::StoreFullState(inverse, *m_pRecording, current.ToString());
    std::string statusText;
    const bool loaded = Velt::Session::LoadSessionImage(*m_pRecording, entry.changes.m_sSnapshot, &statusText) ==
                        Velt::Session::ELoadResult::Loaded;
    Editing::CHolterStatus status;
    // The status is read only after a successful load; otherwise the current status and analysis
    // settings stay in force.
    if (loaded && status.FromString(statusText)) {
        // The analysis settings the status kept become the program's settings again.
        // A settings object the program does not publish is passed over; the others still come back.
        const auto published = [this](const auto& key) {
            return CommMngr() ? CommMngr()->FindSharedObject(key).value_or(nullptr) : nullptr;
        };
        auto* beatDetector = published(Shared::kBeatDetectorOptions);
        auto* rhythm = published(Shared::kRhythmAnalysisOptions);
        auto* qt = published(Shared::kQTAnalysisOptions);
        using Editing::CHolterStatus;
        // An empty text means that the status kept no settings of this kind, so the current ones
        // are left alone. The same holds for the two below.
        if (const std::string& text = status.GetText(CHolterStatus::BeatDetectorOptions); beatDetector && !text.empty())
            beatDetector->LoadFromIniText(text);
        if (const std::string& text = status.GetText(CHolterStatus::RhythmAnalysisOptions); rhythm && !text.empty())
            rhythm->LoadFromIniText(text);
        if (const std::string& text = status.GetText(CHolterStatus::QTAnalysisOptions); qt && !text.empty())
            Velt::Sordel::QTAnalysisOptionsFromText(text, *qt);
        Send(kDataStatus, &status, Names::kStatusModuleName);
    }
    // The step is const, while receivers cast the message to a pointer to a non-const record, so a
    // copy is sent.
    Editing::CChangedDataDetails changes = entry.changes;
    Send(kDataEdited, &changes, Names::kBeatByBeatModuleName);
    return loaded;
}

// Works through the kinds of change in a fixed order: added, deleted, modified, changed template,
// then shifts. The recording holds the state after the edit, so lookups use the later version of
// each annotation and the earlier one is put back.
bool CUndoModule::RestoreChanges(const CUndoData& entry, Editing::CChangedDataDetails& inverse) {
    const Editing::CChangedDataDetails& record = entry.changes;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    // What the record lists (beats, regions, episodes, measures) is looked up and put back where the beats' values
    // lie packed, as the edits themselves run; a beat's shift, which moves its children with it, runs after.
    std::optional<CECGAnnotationSet::CPackedBeatValuesReader> packed;
    packed.emplace(set);
    // Gives set.end() for an annotation that is no longer there, so each result has to be compared
    // with it before use.
    const auto find = [&set](const CECGAnnotation& annotation) { return set.FindAnnotation(annotation); };

    // Beats whose template changed go back only when every one of them is still there: a step is undone whole or
    // not at all.
    std::vector<Position> retemplated;
    std::vector<CChangesObject> formerBeats;
    for (const auto* pairs : {&record.m_vRelabelledWithTemplate, &record.m_vMovedByTemplateMerge}) {
        for (const auto& [after, before] : *pairs) {
            // Each pair holds the beat after and before the edit. Leaving here is harmless to the
            // recording because nothing has been edited yet, which is why this check comes before
            // the other steps.
            const Position at = find(after);
            if (at == set.end())
                return false;
            retemplated.push_back(at);
            formerBeats.emplace_back(before);
        }
    }

    Editing::CDataEditingOptions* options = nullptr;
    try {
        GetSharedObject(Shared::kDataEditingOptions, options);
    } catch (const std::exception&) {
        options = nullptr;
    }
    Editing::CDataEditing editing(m_pRecording, GetLogger(), options);
    // The undo runs under its own progress window: the operations show none of their own.
    editing.SetSilent(true);
    // Below, the editing call stands to the left of || so that it always runs; with changed on the
    // left, a first success would skip the later edits.
    bool changed = false;

    // Positions are collected first and deleted in one call. Unlike the beats with a changed
    // template, an added one that has since gone is simply passed over.
    std::vector<Position> added;
    for (const CChangesObject& change : record.m_vAdded)
        if (const Position at = find(change.m_Annotation); at != set.end())
            added.push_back(at);
    if (!added.empty())
        changed = editing.DeleteAnnotationsAt(added) || changed;
    if (!record.m_vDeleted.empty())
        changed = editing.InsertAnnotations(record.m_vDeleted) || changed;

    std::vector<Position> modified;
    std::vector<CChangesObject> former;
    for (const CChangesObject& change : record.m_vModified) {
        if (const Position at = find(change.m_Annotation); at != set.end())
            modified.push_back(at);
        // The two versions trade places, so that inserting puts the earlier one back. For an
        // annotation moved from 100 to 120, the one at 120 is looked up and deleted, and the
        // swapped entry inserts 100 with 120 as its previous state.
        CChangesObject swapped;
        swapped.m_Annotation = change.m_PreviousAnnotation;
        swapped.m_PreviousAnnotation = change.m_Annotation;
        swapped.m_vChildren = change.m_vChildren;
        former.push_back(std::move(swapped));
    }
    // The later versions go before the earlier ones are inserted, so that both never stand in the
    // set together.
    if (!modified.empty())
        changed = editing.DeleteAnnotationsAt(modified) || changed;
    if (!former.empty())
        changed = editing.InsertAnnotations(former) || changed;

    if (!retemplated.empty()) {
        // Looked up again: the steps above may have moved them in the tree.
        std::vector<Position> again;
        for (const auto* pairs : {&record.m_vRelabelledWithTemplate, &record.m_vMovedByTemplateMerge})
            for (const auto& pair : *pairs)
                if (const Position at = find(pair.first); at != set.end())
                    again.push_back(at);
        // The beats are taken out under their present template and put in again as they were
        // before, from the copies made during the first check.
        changed = editing.DeleteBeats(again) || changed;
        changed = editing.InsertBeats(formerBeats) || changed;
    }

    // The packed values must be released before the shifts below, which also move a beat's
    // children.
    packed.reset();
    const auto& [shiftedNow, shiftedBefore] = record.m_ShiftedBeat;
    // Either half being m_NoAnnotation means that the step shifted no single beat. The distance is
    // the earlier start minus the present one: a beat moved from 1000 to 1040 is shifted by -40.
    if (!(shiftedNow == record.m_NoAnnotation) && !(shiftedBefore == record.m_NoAnnotation)) {
        if (const Position at = find(shiftedNow); at != set.end())
            changed = editing.ShiftBeat(at, int(shiftedBefore.GetStart() - shiftedNow.GetStart())) || changed;
    }
    if (!record.m_vShiftedWithTemplate.empty()) {
        // The first pair stands for the whole template, giving its number and the distance for all
        // its beats: from 500 to 488 gives +12. A template that no longer exists is passed over.
        const auto& [now, before] = record.m_vShiftedWithTemplate.front();
        if (CTemplateECG* shifted = m_pRecording->GetTemplates().GetTemplate(now.GetTemplateNumber()))
            changed = editing.ShiftTemplateBeats(shifted, int(before.GetStart() - now.GetStart())) || changed;
    }
    if (!record.m_vFamilies.empty()) {
        // The beat-to-beat module keeps the families' measures current.
        Editing::CChangedDataDetails changes = record;
        Send(kDataEdited, &changes, Names::kBeatByBeatModuleName);
    }
    // What the editing layer did is the change that takes this undo back.
    inverse = editing;
    return changed;
}

// Keeps a reference to the undo module, which therefore has to outlive this one; CUndoCommands
// ensures it by declaring m_Undo first.
CRedoModule::CRedoModule(CUndoModule& undo) : CCommandModule(Names::kRedoModuleName), m_Undo(undo) {
    m_sMenuName = "Edit";
    m_iMenuPosition = 1;
    m_sMenuItemName = "Redo";
    m_iMenuItemPosition = 1;
    m_bMenuItemSeparatorBefore = false;
}

void CRedoModule::OnRegister() {
    if (auto* keys = m_Undo.Keys())
        keys->AddFeature(kFeature, 17, 89, "Redo", Names::kRedoModuleName);
}

// No sending guard is needed here, as the messages of a redo are sent by the undo module and not
// by this one.
void CRedoModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != kDataShortcutFeature)
        return;
    std::string feature;
    Velt::Framework::CastData(data, feature);
    if (feature == kFeature)
        Execute();
}

void CRedoModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->SetText(MenuText(m_sMenuItemName, m_Undo.Keys(), kFeature));
    pCmdUI->Enable(m_Undo.RedoCount() != 0 && !m_Undo.IsConfirmed());
}

void CRedoModule::Execute() {
    m_Undo.RunRedo();
}

CUndoCommands::CUndoCommands() {
    // Undo is added first because Redo takes the key table from it when registering.
    Add(&m_Undo);
    Add(&m_Redo);
}

CUndoCommands::~CUndoCommands() {
    // The members are destroyed before the base class, so the base must give up its pointers to
    // them here.
    RemoveAll();
}

} // namespace Velt::Undo
