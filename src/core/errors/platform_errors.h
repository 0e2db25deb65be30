#pragma once

#include <QString>

#include <stdexcept>

// Failures of the platform below the application (sockets, files, parsers, plug-ins, worker
// threads). Code that talks to the platform throws one of these, so that the failure text can
// be chosen by what went wrong and not by which library reported it.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// A connection could not be made, or broke while in use (printers on the network).
class SocketError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

// The peer answered, but not with HTTP the caller can use.
class HttpProtocolError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

// A redirect that could not be followed (a loop, a refused scheme).
class RedirectError : public HttpProtocolError
{
public:
    using HttpProtocolError::HttpProtocolError;
};

// Waited for something longer than its deadline.
class TimeoutError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

// Reading, writing, creating or removing a file or folder failed.
class FileSystemError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

class FileNotFoundError : public FileSystemError
{
public:
    using FileSystemError::FileSystemError;
};

class FileExistsError : public FileSystemError
{
public:
    using FileSystemError::FileSystemError;
};

class FileAccessDeniedError : public FileSystemError
{
public:
    using FileSystemError::FileSystemError;
};

// Data that is not in the shape its reader expects (a reply, a spreadsheet, an archive).
class DataFormatError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

class SpreadsheetFormatError : public DataFormatError
{
public:
    using DataFormatError::DataFormatError;
};

class ArchiveFormatError : public DataFormatError
{
public:
    using DataFormatError::DataFormatError;
};

class XmlFormatError : public DataFormatError
{
public:
    using DataFormatError::DataFormatError;
};

// A platform plug-in (secure storage, printing, window management ...) refused a call. The
// code is the plug-in's own short name for the failure ("PermissionDenied", "NoBackend").
class PlatformChannelError : public PlatformError
{
public:
    PlatformChannelError(QString code, const QString &text)
        : PlatformError(code + QStringLiteral(": ") + text), m_code(std::move(code))
    {
    }

    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// Work that ran on a background thread failed there. Only the failure's text form crosses the
// thread, so the original type is lost; the text is all the receiver can go by.
class WorkerError : public PlatformError
{
public:
    explicit WorkerError(const QString &workerText)
        : PlatformError(workerText), m_workerText(workerText)
    {
    }

    const QString &workerText() const { return m_workerText; }

private:
    QString m_workerText;
};
