#pragma once
// A progress bar drawn with block characters on the console, for runs without windows: blocks for the part done
// followed by the percentage, which new blocks overwrite. The console is reached through a small interface, so
// that the bar can be drawn on a terminal or on a test's fake.

#include <memory>
#include <string>

namespace Velt::Graphics {

class CConsoleProgressBar {
public:
    // Where the bar is drawn: the width of the line and the cursor column, moving the cursor, writing text.
    class IConsole {
    public:
        virtual ~IConsole() = default;
        virtual int BufferWidth() = 0;
        virtual int CursorColumn() = 0;
        virtual void SetCursorColumn(int column) = 0;
        virtual void Write(const std::string& text) = 0;
    };
    // Standard output; the bar starts at the beginning of a line.
    static std::shared_ptr<IConsole> StandardOutput();

    CConsoleProgressBar();
    CConsoleProgressBar(int minimum, int maximum);
    explicit CConsoleProgressBar(std::shared_ptr<IConsole> console, int minimum = 0, int maximum = 100);
    CConsoleProgressBar(const CConsoleProgressBar&) = default;
    CConsoleProgressBar& operator=(const CConsoleProgressBar&) = default;

    void SetRange(int minimum, int maximum);
    // The second value becomes the maximum and the position the smaller of the two.
    void SetPos(int pos, int maximum);
    void StepIt();
    int Percent() const { return m_iPercent; }
    int Length() const { return m_iLength; }

private:
    void InitBar();
    void CalcPerc();
    void DrawBar();

    int m_iMinimum = 0;
    int m_iMaximum = 100;
    int m_iPosition = 0;
    int m_iPercent = 0;
    int m_iBufferWidth = 0;
    int m_iCursor = 0;
    std::shared_ptr<IConsole> m_pConsole;
    int m_iLength = 0;
    int m_iDrawn = 0;
    int m_iWidth = 0;
};

} // namespace Velt::Graphics
