// One change-log file, shared by every program that logs to it. It is open
// only while one record is written:
//
//   closed --Open--> open --Write (any number)--> open --Close--> closed
//
// Open takes an exclusive lock on the file (an advisory flock, which every
// writer of ours takes), retrying every few milliseconds until RetryTime
// has passed. Write hands the whole record to one write call and makes it
// durable with fdatasync; a write that fails or falls short is cut off
// again, so the file never holds part of a record.
#pragma once

#include <QByteArray>
#include <QString>

class TChangeLogFile {
public:
    TChangeLogFile() = default;
    ~TChangeLogFile();
    TChangeLogFile(const TChangeLogFile&) = delete;
    TChangeLogFile& operator=(const TChangeLogFile&) = delete;

    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& v) { fileName_ = v; }
    // Milliseconds.
    int RetryTime() const { return retryTime_; }
    void SetRetryTime(int v) { retryTime_ = v; }
    bool IsOpen() const { return fd_ >= 0; }

    // Opens the file, creating it when missing, and locks it; raises
    // "El registro de cambios está abierto", "El registro de cambios no
    // tiene nombre asignado", or the last failure once the retry time is up.
    void Open();
    // Appends one record; raises "WriteLogRecord: Error de escritura".
    void Write(const QByteArray& record);
    // Raises "El registro de cambios está cerrado" when not open.
    void Close();

private:
    QString fileName_;
    int retryTime_ = 1000;
    int fd_ = -1;
    bool created_ = false;
};
