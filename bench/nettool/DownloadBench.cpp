// Download throughput of the network tool beside the curl command line:
// both fetch the same 200 MB file from one local HTTP server (python3's
// http.server) into a file, in turns, in the same run. The tool runs as the
// launcher runs it: progress reported to an OnProgress handler and pending
// events processed at every block. Prints MB/s of each, the ratio (goal: at
// least 80 % of curl) and the peak memory of each.
//
//     download_bench [MEGABYTES] [ROUNDS]
#include "framework/widgets/Application.h"
#include "nettool/NetTool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoal = 0.8;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool WriteSample(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    QRandomGenerator random(7);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    }
    return true;
}

// Seconds curl takes to fetch `url` into `path` (negative on failure) and
// its peak memory, measured by time(1): a child forked from this process
// would count this process's pages as its own.
double CurlSeconds(const QString& url, const QString& path, long& peakKilobytes)
{
    const QString peakFile = path + QStringLiteral(".peak");
    QElapsedTimer clock;
    clock.start();
    const int code = QProcess::execute(QStringLiteral("/usr/bin/time"),
                                       {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile,
                                        QStringLiteral("curl"), QStringLiteral("-sSf"), QStringLiteral("-o"), path, url});
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        peakKilobytes = std::max(peakKilobytes, peak.readAll().trimmed().toLong());
    return code == 0 ? seconds : -1;
}

// Seconds the tool takes to download `url` into `path`; negative on failure.
double ToolSeconds(const QString& url, const QString& path, qint64& reports)
{
    TNetTool tool;
    tool.SetOnProgress([&reports](QObject*, qint64, qint64) { ++reports; });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QElapsedTimer clock;
    clock.start();
    tool.Download(url, QString(), &file, QString());
    file.close();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (tool.Failed()) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(tool.ErrorText()));
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    TApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 200;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const qint64 bytes = megabytes << 20;

    QTemporaryDir served;
    QTemporaryDir fetched;
    if (!WriteSample(served.filePath(QStringLiteral("sample.bin")), bytes)) {
        std::fprintf(stderr, "cannot write the sample file\n");
        return 1;
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                             QStringLiteral("--directory"), served.path()});
    // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
    if (!server.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the HTTP server did not start\n");
        return 1;
    }
    const QByteArray banner = server.readLine();
    const int portAt = banner.indexOf(" port ") + 6;
    const int port = banner.mid(portAt, banner.indexOf(' ', portAt) - portAt).toInt();
    const QString url = QStringLiteral("http://127.0.0.1:%1/sample.bin").arg(port);

    std::vector<double> curlRates;
    std::vector<double> toolRates;
    qint64 reports = 0;
    long curlPeak = 0;
    const long baseline = PeakKilobytes();
    for (int round = 0; round < rounds; ++round) {
        const QString curlPath = fetched.filePath(QStringLiteral("curl.bin"));
        const QString toolPath = fetched.filePath(QStringLiteral("tool.bin"));
        const double curl = CurlSeconds(url, curlPath, curlPeak);
        const double tool = ToolSeconds(url, toolPath, reports);
        if (curl <= 0 || tool <= 0 || QFile(curlPath).size() != bytes || QFile(toolPath).size() != bytes) {
            std::fprintf(stderr, "round %d: a download failed or came out short\n", round + 1);
            return 1;
        }
        curlRates.push_back(megabytes / curl);
        toolRates.push_back(megabytes / tool);
        QFile::remove(curlPath);
        QFile::remove(toolPath);
    }
    server.kill();
    server.waitForFinished();

    const double curlMedian = Median(curlRates);
    const double toolMedian = Median(toolRates);
    std::printf("download of %lld MB from 127.0.0.1, median of %d rounds\n", megabytes, rounds);
    std::printf("  %-28s %8.1f MB/s   peak memory %6ld KB\n", "curl command line", curlMedian, curlPeak);
    std::printf("  %-28s %8.1f MB/s   peak memory %6ld KB (%ld KB before the first download)\n",
                "TNetTool::Download", toolMedian, PeakKilobytes(), baseline);
    std::printf("  progress reports: %lld per download\n", reports / rounds);
    const double ratio = toolMedian / curlMedian;
    std::printf("  ratio %.0f %% of curl (goal %.0f %%): %s\n", ratio * 100, kGoal * 100,
                ratio >= kGoal ? "met" : "NOT met");
    return 0;
}
