// Times the main window on a large document and on one long line (add, keys, clipboard, export)
// and takes its peak memory, beside the text model's own speed measured in the same run.
//
// One case a run, so that each peak memory is the case's own (bench/window.sh runs them all):
//   empty     the peak memory of the shown, painted window holding nothing;
//   document  add document.txt to a non-empty document, then Ctrl+End, Ctrl+Home, a key at the
//             start, select all + copy, export (against cat of the exported bytes);
//   line      add line.txt (one long line) to a non-empty document, then Ctrl+End, a key at the
//             end, Ctrl+Home;
//   paste     paste paste.txt from the clipboard at the end of a small document.
// The files come from make_window_data.py. Every timed step runs from the key or command to the
// end of the memo's repaint. A step that runs longer than --limit seconds is reported as such and
// ends the run: its figure and the figures after it are not taken.
//
// The model's speed is AddTextFile of the same files onto plain ByteTextAreas, in a child process
// so that its memory does not count as the window's.
#include "tests/window/WindowFixture.h"

#include "framework/ByteTextCodec.h"
#include "framework/TApplication.h"

#include "document/base/CodePage.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string caseName;
    std::string data = "bench/data/window";
    double limitSeconds = 60;
    // The peak memory of the empty window in KiB, from a run of the empty case; 0 when unknown.
    long emptyPeakKib = 0;
};

// The pause before each timed step: a brisk typist's time between two keys.
constexpr int kPauseMilliseconds = 100;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "plenmor-window-bench: %s\n", message.c_str());
    std::exit(2);
}

Options ParseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 == arguments.size())
            Fail("missing value after " + name.toStdString());
        const QString value = arguments[++i];
        if (name == QLatin1String("--case"))
            options.caseName = value.toStdString();
        else if (name == QLatin1String("--data"))
            options.data = value.toStdString();
        else if (name == QLatin1String("--limit"))
            options.limitSeconds = value.toDouble();
        else if (name == QLatin1String("--empty-peak"))
            options.emptyPeakKib = value.toLong();
        else
            Fail("unknown option " + name.toStdString());
    }
    if (options.caseName.empty())
        Fail("usage: plenmor-window-bench --case empty|document|line|paste [--data FOLDER] "
             "[--limit SECONDS] [--empty-peak KIB]");
    return options;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds < 1 ? "%.1f ms" : "%.0f ms", seconds * 1000);
    return text;
}

double Median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

// One line of the report: what was measured, the figure, the baseline beside it, their ratio,
// the target and whether it was met.
void PrintRow(const std::string& measure, const std::string& figure, const std::string& baseline,
    const std::string& ratio, const std::string& target, const std::string& result)
{
    std::printf("%-58s %11s %11s %8s %11s  %s\n", measure.c_str(), figure.c_str(), baseline.c_str(),
        ratio.c_str(), target.c_str(), result.c_str());
    std::fflush(stdout);
}

int misses = 0;

std::string Judge(bool met)
{
    if (!met)
        ++misses;
    return met ? "PASS" : "MISS";
}

std::string Ratio(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void RowAgainstBaseline(const std::string& measure, double seconds, double baseline, double most)
{
    PrintRow(measure, Milliseconds(seconds), Milliseconds(baseline), Ratio(seconds / baseline),
        "<= " + Ratio(most), Judge(seconds <= most * baseline));
}

void RowAgainstTarget(const std::string& measure, double seconds, double mostSeconds)
{
    PrintRow(measure, Milliseconds(seconds), "-", "-", "<= " + Milliseconds(mostSeconds),
        Judge(seconds <= mostSeconds));
}

// Ends the run when a timed step outlasts the limit, after reporting it: the step may never end.
class Watchdog {
public:
    explicit Watchdog(double limitSeconds)
        : limit(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(limitSeconds)))
        , limitText(Milliseconds(limitSeconds))
        , thread([this] { Watch(); })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The seconds `step` takes; the run ends if it takes more than the limit.
    double Time(const std::string& measure, const std::function<void()>& step)
    {
        {
            const std::lock_guard lock(mutex);
            current = measure;
            deadline = Clock::now() + limit;
        }
        wake.notify_one();
        const Clock::time_point start = Clock::now();
        step();
        const double seconds = SecondsSince(start);
        const std::lock_guard lock(mutex);
        deadline.reset();
        return seconds;
    }

private:
    void Watch()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (!deadline) {
                wake.wait(lock);
                continue;
            }
            if (wake.wait_until(lock, *deadline) == std::cv_status::timeout && deadline
                && Clock::now() >= *deadline) {
                PrintRow(current, "> " + limitText, "-", "-", "-", "MISS (not finished)");
                std::_Exit(3);
            }
        }
    }

    const Clock::duration limit;
    const std::string limitText;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    std::optional<Clock::time_point> deadline;
    bool stopping = false;
    std::thread thread; // last: it starts watching once everything above is made
};

// The highest resident memory of this process so far, in KiB.
long PeakMemoryKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    Fail("no VmHWM in /proc/self/status");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        Fail("cannot read " + path + "; run make_window_data.py first");
    return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
}

// The model's speed: the median seconds of AddTextFile of `added` onto a ByteTextArea holding
// `first`, and the bytes of the document it gives.
struct ModelFigures {
    double seconds = 0;
    std::size_t documentBytes = 0;
};

ModelFigures ModelAdd(const std::string& first, const std::string& added)
{
    std::vector<double> runs;
    ModelFigures figures;
    for (int run = 0; run < 3; ++run) {
        plenmor::ByteTextArea document;
        plenmor::ByteTextArea buffer;
        plenmor::AddTextFile(document, buffer, first, Application->CodePage());
        const Clock::time_point start = Clock::now();
        plenmor::AddTextFile(document, buffer, added, Application->CodePage());
        runs.push_back(SecondsSince(start));
        figures.documentBytes = document.Text().size();
    }
    figures.seconds = Median(runs);
    return figures;
}

// The median seconds of reading the file whole into memory newly mapped for it, as the least that
// any add of it must cost: the baseline of the add.
double FreshReadSeconds(const std::string& path)
{
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status { };
        if (file < 0 || ::fstat(file, &status) != 0)
            Fail("cannot read " + path);
        const auto size = static_cast<std::size_t>(status.st_size);
        // Mapped here rather than allocated: an allocator may hand out memory it touched before.
        const std::size_t mappedSize = std::max<std::size_t>(size, 1);
        void* const mapped = ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            Fail("cannot map memory to read " + path + " into");
        char* const bytes = static_cast<char*>(mapped);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t count = ::read(file, bytes + got, size - got);
            if (count <= 0)
                Fail("cannot read " + path);
            got += static_cast<std::size_t>(count);
        }
        ::close(file);
        runs.push_back(SecondsSince(start));
        ::munmap(mapped, mappedSize);
    }
    return Median(runs);
}

// ModelAdd in a child process, whose memory this process never holds.
ModelFigures ModelAddApart(const std::string& first, const std::string& added)
{
    void* shared = ::mmap(
        nullptr, sizeof(ModelFigures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        Fail("cannot map memory to share with the model's process");
    auto* figures = new (shared) ModelFigures;
    const pid_t child = ::fork();
    if (child == 0) {
        *figures = ModelAdd(first, added);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        Fail("the model's process failed");
    const ModelFigures result = *figures;
    ::munmap(shared, sizeof(ModelFigures));
    return result;
}

// Counts the paint events of a widget and its children.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget)
    {
        widget.installEventFilter(this);
        for (QWidget* child : widget.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    int Paints() const { return paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    int paints = 0;
};

// The window under test, with the document's paints counted.
class Bench {
public:
    explicit Bench(const Options& options)
        : options(options)
        , watchdog(options.limitSeconds)
        , memo(*window.form.RzRichEdit1)
        , paints(memo)
    {
        if (!QTest::qWaitForWindowExposed(&window.form))
            Fail("the window was never exposed");
        PaintNow();
    }

    std::string DataFile(const char* name) const { return options.data + "/" + name; }

    // Runs `step`, then the events it posted, until the document has been painted; asks for a
    // paint when the step asked for none. Returns the seconds it took. Before it, the window is
    // left idle for a moment, as between two keys of a user, so that work it defers to idle time
    // is not counted against the step.
    double TimeUntilPainted(const std::string& measure, const std::function<void()>& step)
    {
        QTest::qWait(kPauseMilliseconds);
        return watchdog.Time(measure, [&] {
            const int before = paints.Paints();
            step();
            QCoreApplication::processEvents();
            if (paints.Paints() == before)
                memo.update();
            while (paints.Paints() == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
    }

    void PaintNow()
    {
        TimeUntilPainted("painting the document", [] {});
    }

    double TimeKey(const std::string& measure, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        return TimeUntilPainted(measure, [&] { QTest::keyClick(&memo, key, modifiers); });
    }

    // Adds the small file untimed, then `name` timed, and reports the time against the model's.
    void AddToNonEmptyDocument(const char* name, const std::string& measure)
    {
        const ModelFigures model = ModelAddApart(DataFile("small.txt"), DataFile(name));
        window.Add(DataFile("small.txt"));
        PaintNow();
        const double seconds = TimeUntilPainted(measure, [&] { window.Add(DataFile(name)); });
        RowAgainstBaseline(measure + " (baseline: model)", seconds, model.seconds, 2);
        RowAgainstBaseline(measure + " (baseline: read into fresh memory)", seconds,
            FreshReadSeconds(DataFile(name)), 1.5);
        ReportPeakMemory(model.documentBytes);
        if (memo.Text().size() != model.documentBytes)
            Fail("the window's document differs from the model's");
        memo.setFocus();
    }

    void ReportPeakMemory(std::size_t documentBytes)
    {
        const long peak = PeakMemoryKib();
        const std::string measure = "peak memory after the add, KiB";
        if (options.emptyPeakKib <= 0) {
            PrintRow(measure, std::to_string(peak), "-", "-", "-", "(no empty-window figure)");
            return;
        }
        const double ratio = (peak - options.emptyPeakKib) * 1024.0 / documentBytes;
        PrintRow(measure + " (baseline: empty window)", std::to_string(peak),
            std::to_string(options.emptyPeakKib), Ratio(ratio) + "/B", "<= 2.50/B",
            Judge(ratio <= 2.5));
    }

    const Options& options;
    Watchdog watchdog;
    WindowFixture window;
    TMemo& memo;
    PaintCounter paints;
};

void RunEmpty(Bench& bench)
{
    PrintRow("peak memory of the empty window, KiB", std::to_string(PeakMemoryKib()), "-", "-", "-",
        "(baseline)");
    (void)bench;
}

// The export command against cat of the same bytes, and against cat followed by a sync of the
// copy, as the export makes sure its file is on the disk before it replaces the old one. Each is
// the median of three runs, every run starting with its target gone and the disk idle; the first
// export, which follows the key typed before, is shown on its own as well.
void ReportExport(Bench& bench)
{
    const std::string exported = bench.window.Path(QStringLiteral("export.txt"));
    const std::string copied = bench.window.Path(QStringLiteral("cat.txt"));
    const std::string cat = "cat '" + exported + "' > '" + copied + "'";
    const std::string catAndSync = cat + " && sync '" + copied + "'";
    const auto timeRuns = [&](const std::string& measure, const std::string& target,
                              const std::function<void()>& step) {
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            std::remove(target.c_str());
            ::sync();
            runs.push_back(bench.watchdog.Time(measure, step));
        }
        return runs;
    };
    const auto shell = [](const std::string& command) {
        return [command] {
            if (std::system(command.c_str()) != 0)
                Fail("failed: " + command);
        };
    };
    const std::vector<double> exports
        = timeRuns("export of the document", exported, [&] { bench.window.Export(exported); });
    const double exporting = Median(exports);
    const double catting = Median(timeRuns("cat of the exported bytes", copied, shell(cat)));
    const double syncing
        = Median(timeRuns("cat and sync of the exported bytes", copied, shell(catAndSync)));
    if (WindowFixture::ReadFile(exported) != Bytes(bench.memo.Text()))
        Fail("the exported file differs from the document");
    RowAgainstBaseline("export (baseline: cat of the same bytes)", exporting, catting, 2);
    RowAgainstBaseline("first export after the key (baseline: cat)", exports.front(), catting, 2);
    PrintRow("export (baseline: cat and sync of the copy)", Milliseconds(exporting),
        Milliseconds(syncing), Ratio(exporting / syncing), "-", "(no target)");
    std::remove(exported.c_str());
    std::remove(copied.c_str());
}

// What a screen reader asks after each key, taken through the memo's accessible interface: the
// caret's offset and the line there. The first question after a change counts the shown text
// again up to the caret.
void ReportScreenReader(Bench& bench, const std::string& where)
{
    QTest::keyClick(&bench.memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&bench.memo, Qt::Key_B);
    QAccessibleTextInterface* text
        = QAccessible::queryAccessibleInterface(&bench.memo)->textInterface();
    const std::string measure = "screen reader, counted afresh: caret and line at the " + where;
    QString line;
    const auto ask = [&] {
        const int caret = text->cursorPosition();
        int start = 0;
        int end = 0;
        line = text->textAtOffset(caret - 1, QAccessible::LineBoundary, &start, &end);
    };
    const double seconds = bench.watchdog.Time(measure, ask);
    if (line.isEmpty())
        Fail("the screen reader's line is empty");
    PrintRow(measure, Milliseconds(seconds), "-", "-", "-", "(no target)");
    // An undo of that key changes one line: what was counted of the others is kept.
    QTest::keyClick(&bench.memo, Qt::Key_Z, Qt::ControlModifier);
    const std::string afterUndo = "screen reader after an undo: caret and line at the " + where;
    PrintRow(
        afterUndo, Milliseconds(bench.watchdog.Time(afterUndo, ask)), "-", "-", "-", "(no target)");
}

void RunDocument(Bench& bench)
{
    bench.AddToNonEmptyDocument("document.txt", "add the document to a non-empty one");
    RowAgainstTarget("Ctrl+End", bench.TimeKey("Ctrl+End", Qt::Key_End, Qt::ControlModifier), 0.1);
    RowAgainstTarget(
        "Ctrl+Home", bench.TimeKey("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier), 0.1);
    RowAgainstTarget("a key at the start of the document",
        bench.TimeKey("a key at the start of the document", Qt::Key_A), 0.016);
    const double copy = bench.TimeUntilPainted("select all + copy", [&] {
        QTest::keyClick(&bench.memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&bench.memo, Qt::Key_C, Qt::ControlModifier);
    });
    // The length, not Text(): that would make the text whole before the export is timed.
    if (QGuiApplication::clipboard()->text().size() < bench.memo.Buffer().Length() / 2)
        Fail("the copy did not reach the clipboard");
    RowAgainstTarget("select all + copy", copy, 2);
    ReportExport(bench);
    ReportScreenReader(bench, "end");
}

void RunLine(Bench& bench)
{
    bench.AddToNonEmptyDocument("line.txt", "add one long line to a non-empty document");
    RowAgainstTarget("Ctrl+End", bench.TimeKey("Ctrl+End", Qt::Key_End, Qt::ControlModifier), 0.1);
    RowAgainstTarget("a key at the end of the line",
        bench.TimeKey("a key at the end of the line", Qt::Key_A), 0.016);
    RowAgainstTarget(
        "Ctrl+Home", bench.TimeKey("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier), 0.1);
    ReportScreenReader(bench, "end of the line");
}

void RunPaste(Bench& bench)
{
    const std::string pasted = ReadFile(bench.DataFile("paste.txt"));
    const ByteTextCodec codec(bench.memo.CodePage());
    QGuiApplication::clipboard()->setText(ByteTextCodec::ToClipboard(codec.Decode(pasted)));
    bench.window.Add(bench.DataFile("small.txt"));
    bench.memo.setFocus();
    QTest::keyClick(&bench.memo, Qt::Key_End, Qt::ControlModifier);
    bench.PaintNow();
    const std::size_t before = bench.memo.Text().size();
    const double seconds = bench.TimeUntilPainted("paste at the end of a small document",
        [&] { QTest::keyClick(&bench.memo, Qt::Key_V, Qt::ControlModifier); });
    if (bench.memo.Text().size() != before + pasted.size())
        Fail("the paste did not give the clipboard's bytes");
    RowAgainstTarget("paste at the end of a small document", seconds, 0.5);
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    TApplication application(argc, argv, plenmor::CodePage::FromLocale());
    application.SetTitle(QStringLiteral("Plenmor"));
    const Options options = ParseOptions(QCoreApplication::arguments());

    const std::vector<std::pair<std::string, void (*)(Bench&)>> cases = {
        { "empty", RunEmpty },
        { "document", RunDocument },
        { "line", RunLine },
        { "paste", RunPaste },
    };
    const auto found = std::find_if(cases.begin(), cases.end(),
        [&](const auto& entry) { return entry.first == options.caseName; });
    if (found == cases.end())
        Fail("unknown case " + options.caseName);
    Bench bench(options);
    found->second(bench);
    return misses > 0 ? 1 : 0;
}
