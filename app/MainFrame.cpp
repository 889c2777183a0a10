#include "app/MainFrame.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "app/ProductInfo.h"
#include "app/QuorvelApp.h"
#include "app/ShortCutKeys.h"
#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "model/Duration.h"
#include "model/ECGAnnotation.h"
#include "model/Holter.h"
#include "platform/ui/Wnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QThread>

#include <boost/algorithm/string/erase.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <sstream>
#include <utility>
#include <vector>

namespace Quorvel {

namespace Shared = Velt::Framework::SharedObjects;

namespace {

namespace pt = boost::posix_time;

const char* const kTimeLayout = "%d-%b-%Y %H:%M:%S.%f";
const std::string kBlanks30(30, ' ');
const std::string kBlanks60(60, ' ');
const std::string kBlanks16(16, ' ');

// The display modifiers and the panes that show their states, in pane order.
const std::pair<const char*, unsigned> kModifierPanes[] = {
    {kVerticalShiftModuleName, kPaneVerticalShift},
    {kLowPassModuleName, kPaneLowPass},
    {kLeadInversionModuleName, kPaneLeadInversion},
};

// Panes after the message pane, with the width each asks for.
const std::pair<unsigned, int> kPaneWidths[] = {
    {kPaneRecording, 300}, {kPaneSelection, 250},    {kPaneStatus, 100}, {kPaneProcessing, 200},
    {kPaneLeads, 200},     {kPaneVerticalShift, 20}, {kPaneLowPass, 20}, {kPaneLeadInversion, 20},
};

// A pane that asks for its width but gives way when the window is narrower, down to what its text needs: an empty
// pane gives way entirely, one with a text never cuts it. The message pane (no width of its own) takes the room the
// others leave; a message longer than that room ends in an ellipsis and is shown whole as the pane's tooltip.
class CStatusPane : public QLabel {
public:
    CStatusPane(int width, QWidget* parent) : QLabel(parent), m_Width(width) {
        setSizePolicy(width > 0 ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
        setTextFormat(Qt::PlainText);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    void Show(const QString& text, const QString& tip) {
        setText(text);
        m_Tip = tip;
        UpdateTip();
    }
    // The pane's own width, or more when this machine's font needs more for the text (the blanks that pad the
    // texts do not count).
    QSize sizeHint() const override {
        const QSize natural = QLabel::sizeHint();
        return {m_Width > 0 ? std::max(m_Width, Needed()) : natural.width(), natural.height()};
    }
    QSize minimumSizeHint() const override {
        return {m_Width > 0 && !text().trimmed().isEmpty() ? Needed() : 0, QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        UpdateTip();
    }
    void paintEvent(QPaintEvent* event) override {
        if (!Cut()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        painter.drawText(Room(), static_cast<int>(alignment()),
                         fontMetrics().elidedText(text().trimmed(), Qt::ElideRight, Room().width()));
    }

private:
    int Needed() const {
        return fontMetrics().horizontalAdvance(text().trimmed()) + 2 * frameWidth() + 2 * margin() + 8;
    }
    QRect Room() const { return contentsRect().adjusted(margin(), margin(), -margin(), -margin()); }
    // Whether the text is wider than the pane (only the message pane gives way that far).
    bool Cut() const { return m_Width == 0 && fontMetrics().horizontalAdvance(text().trimmed()) > Room().width(); }
    void UpdateTip() {
        const QString tip = !m_Tip.isEmpty() ? m_Tip : Cut() ? text().trimmed() : QString();
        if (tip != toolTip())
            setToolTip(tip);
    }

    int m_Width;
    QString m_Tip;
};

// Offers every key pressed in the program to the shortcut keys before any window sees it.
class CKeyPreTranslator : public QObject {
public:
    CKeyPreTranslator(CQuorvelApp& app, QObject* parent) : QObject(parent), m_App(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const int virtualKey =
            static_cast<int>(Velt::Platform::VirtualKeyFromQt(key->key(), modifiers & Qt::KeypadModifier));
        if (virtualKey == 0)
            return false;
        char flags = 0;
        if (modifiers & Qt::ControlModifier)
            flags |= kCtrlFlag;
        if (modifiers & Qt::ShiftModifier)
            flags |= kShiftFlag;
        if (modifiers & Qt::AltModifier)
            flags |= kAltFlag;
        return m_App.PreTranslateKeyDown(virtualKey, flags);
    }

private:
    CQuorvelApp& m_App;
};

std::string FormatTime(const pt::ptime& time) {
    return Velt::Aecg::CFdaDateTime(time).Format(kTimeLayout);
}

std::string DayOfRecording(const pt::ptime& time) {
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new pt::time_facet("%d %b %Y")));
    out << time;
    return out.str();
}

} // namespace

SPaneText RecordingPaneText(const pt::ptime& start, const pt::ptime& end) {
    const std::string length = Velt::FormatDuration(pt::seconds((end - start).total_seconds()), true, false);
    return {"Recording: " + FormatTime(start) + " [" + length + "]" + kBlanks30,
            "Recording Start: " + FormatTime(start) + " / " + FormatTime(end) + " Length " + length};
}

SPaneText ModifierPaneText(const std::string& label, bool active) {
    const auto open = label.find('(');
    const std::string longName = open == std::string::npos ? std::string() : label.substr(0, open);
    std::string shortName;
    if (open != std::string::npos) {
        const auto close = label.find(')', open);
        shortName = label.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (shortName.empty())
        shortName = "ON";
    if (active)
        return {shortName + kBlanks16, longName + ": Activated"};
    return {kBlanks16, longName + ": Deactivated"};
}

CMainFrame::CMainFrame(CQuorvelApp& app, const std::string& configFolder, const Velt::Framework::CMainFrameCfg& cfg)
    : CMainFrameWnd(kProductName, configFolder, app.Manager(), cfg), CModule(kMainFrameModuleName), m_App(app) {
    app.Manager().RegisterModule(this);
    CreateStatusPanes();
    UpdateStatusBar();
    m_pKeyPreTranslator = new CKeyPreTranslator(app, this);
    QCoreApplication::instance()->installEventFilter(m_pKeyPreTranslator);
}

CMainFrame::~CMainFrame() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_pKeyPreTranslator);
}

void CMainFrame::CreateStatusPanes() {
    // A frame nobody sees has no status bar (its panes would measure their texts in the window's fonts).
    if (Configuration().m_bNeverShown)
        return;
    QStatusBar* bar = statusBar();
    auto* message = new CStatusPane(0, bar);
    message->setObjectName("StatusPaneMessage");
    message->setFrameStyle(QFrame::NoFrame);
    bar->addWidget(message, 1);
    m_Panes[kPaneMessage] = message;
    for (const auto& [indicator, width] : kPaneWidths) {
        auto* pane = new CStatusPane(width, bar);
        pane->setObjectName(QString("StatusPane%1").arg(indicator));
        bar->addWidget(pane);
        m_Panes[indicator] = pane;
    }
}

void CMainFrame::SetPane(unsigned indicator, const std::string& text, const std::string& tip) {
    static_cast<CStatusPane*>(m_Panes.at(indicator))->Show(QString::fromStdString(text), QString::fromStdString(tip));
}

std::string CMainFrame::PaneText(unsigned indicator) const {
    auto it = m_Panes.find(indicator);
    return it == m_Panes.end() ? std::string() : it->second->text().toStdString();
}

std::string CMainFrame::PaneTip(unsigned indicator) const {
    auto it = m_Panes.find(indicator);
    return it == m_Panes.end() ? std::string() : it->second->toolTip().toStdString();
}

void CMainFrame::ReceiveData(const char*, unsigned int uiDataId, boost::any& payload) {
    using Velt::Framework::CastData;
    switch (uiDataId) {
    case kDataClosing: // the recording goes away before any data id 0 follows: its pointer goes now
    case kDataClear:
        m_RecordingName.clear();
        m_StatusMessage.clear();
        m_SelectedSample = 0;
        m_pHolter = nullptr;
        break;
    case kDataRecording:
        CastData(payload, m_pHolter);
        m_RecordingName = m_pHolter ? m_pHolter->GetFilePath() : std::string();
        break;
    case kDataActiveAnnotation: {
        // The page's current item by its selection's name ("Ventricular ( 3 of 12 )").
        Velt::Framework::CAnnotationActive* active = nullptr;
        CastData(payload, active);
        m_StatusMessage = active ? active->text : std::string();
        // The pages move to the annotation named here (the summary tree sends nothing else), so the selected time
        // is where it starts; a page that also sends a position sends it on its own.
        if (active && active->annotation && std::isfinite(active->annotation->GetStart()))
            m_SelectedSample = active->annotation->GetStart();
        break;
    }
    case kDataAnnotationList: {
        Velt::Framework::CAnnotationsVector* list = nullptr;
        CastData(payload, list);
        m_StatusMessage = list ? list->name : std::string();
        break;
    }
    case kDataSelection:
        CastData(payload, m_SelectedSample);
        break;
    case kDataShowPage: {
        std::pair<std::string, std::list<std::string>> request;
        CastData(payload, request);
        SetTabSelected(request.first);
        break;
    }
    default:
        break;
    }
    // The frame asks the status module while it handles the message.
    EnableOutBoundCommunication();
    UpdateTitle();
    UpdateStatusBar();
}

Velt::Editing::CHolterStatus CMainFrame::AskStatus() {
    Velt::Editing::CHolterStatus status;
    try {
        AskData(kDataStatus, &status, kStatusModuleName);
    } catch (const std::exception&) {
        // Without the status module the recording counts as new.
    }
    return status;
}

void CMainFrame::UpdateTitle() {
    // Without a recording (the one shown closed, the next one not yet open) the title names none, as at the start.
    if (!m_pHolter) {
        setWindowTitle(QString::fromUtf8(kProductName));
        return;
    }
    const Velt::Editing::CHolterStatus status = AskStatus();
    std::string title = m_RecordingName;
    bool calledFromPatientList = false;
    if (CommMngr())
        calledFromPatientList = CommMngr()->FindSharedObject(Shared::kCalledFromPatientList).value_or(false);
    if (calledFromPatientList) {
        const std::filesystem::path path(m_RecordingName);
        std::string folder = path.parent_path().filename().string();
        boost::algorithm::erase_all(folder, "data_");
        title = "N " + folder + " (" + path.filename().string() + ")";
    }
    if (auto* document = m_pHolter->GetAnnotatedECG()) {
        if (const std::string name = Velt::Aecg::GetSubjectFullName(*document, ""); !name.empty())
            title += " - Subject: " + name;
        if (const std::string id = Velt::Aecg::GetSubjectId(*document, ""); !id.empty())
            title += " - ID: " + id;
    }
    title += " - DOR: " + DayOfRecording(m_pHolter->GetStartTime());
    title += status.GetTitleSuffix();
    SetWindowTextA(title.c_str());
}

SPaneText CMainFrame::LeadsPaneText(const Velt::Editing::CHolterStatus& status) {
    std::string labels;
    const auto& templates = m_pHolter->GetTemplates();
    if (!templates.empty()) {
        if (const Velt::CTemplateECG* first = templates.GetTemplateByPos(0)) {
            for (const auto& channel : *first)
                labels += channel->GetLeadID().GetLabel() + " ";
            return {"Leads: " + labels + kBlanks60, "Leads used for detection/templates computation: " + labels};
        }
    }
    if (!status.m_bMultidayAnalysis)
        return {};
    Velt::Sordel::CVeltBeatDetectorOptions* options = nullptr;
    if (CommMngr())
        options = CommMngr()->FindSharedObject(Shared::kBeatDetectorOptions).value_or(nullptr);
    const std::int32_t mask = options ? options->GetChnlMaskTemplates() : 0;
    const auto chunk = m_pHolter->GetChunck(0, 10);
    for (unsigned lead = 0; chunk && lead < chunk->size() && lead < 12; ++lead)
        if (mask & (1 << lead))
            labels += (*chunk)[lead]->GetLeadID().GetLabel() + " ";
    return {"Leads: " + labels + kBlanks60, "Leads used for MD analysis: " + labels};
}

bool CMainFrame::AskModifierState(const char* module) {
    bool active = false;
    if (!CommMngr() || !CommMngr()->IsModuleRegistered(module))
        return false;
    try {
        AskData(kDataModifierState, &active, module);
    } catch (...) {
        return false; // a modifier that cannot be asked shows as off
    }
    return active;
}

void CMainFrame::UpdateStatusBar() {
    if (m_Panes.empty())
        return;
    SetPane(kPaneMessage, m_StatusMessage, {});
    if (m_pHolter) {
        const SPaneText recording = RecordingPaneText(m_pHolter->GetStartTime(), m_pHolter->GetEndTime());
        SetPane(kPaneRecording, recording.text, recording.tip);
        const auto selected = static_cast<unsigned>(m_SelectedSample > 0 ? m_SelectedSample : 0);
        const std::string time = FormatTime(m_pHolter->SampleRangeToPeriod(selected, 100).begin());
        SetPane(kPaneSelection, "Selected Time: " + time + kBlanks30, "Selected Time: " + time);
        const Velt::Editing::CHolterStatus status = AskStatus();
        const SPaneText leads = LeadsPaneText(status);
        SetPane(kPaneLeads, leads.text, leads.tip);
        SetPane(kPaneStatus, status.GetStatusName() + kBlanks30, "Status: " + status.GetStatusName());
        SetPane(kPaneProcessing, status.GetProcessingCode() + kBlanks30, status.GetProcessingText());
    } else {
        for (unsigned pane : {kPaneRecording, kPaneSelection, kPaneLeads, kPaneStatus, kPaneProcessing})
            SetPane(pane, {}, {});
    }
    for (const auto& [module, pane] : kModifierPanes) {
        const Velt::Framework::CCommand* command = FindCommand(module);
        const std::string label = command ? command->GetMenuItemName() : "";
        const SPaneText texts = ModifierPaneText(label, AskModifierState(module));
        SetPane(pane, texts.text, texts.tip);
    }
}

void CMainFrame::OnHostCommand(unsigned int id) {
    m_App.OnCommand(id);
}

void CMainFrame::OnUpdateHostCommand(Velt::Framework::CCmdUI* pCmdUI) {
    m_App.OnUpdateCommand(pCmdUI);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_App.CanCloseMainFrame()) {
        event->ignore();
        return;
    }
    CMainFrameWnd::closeEvent(event);
    // As when a main window is destroyed: the message loop ends, and with it any dialog still running above it.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}

} // namespace Quorvel
