#pragma once

#include <QString>

// What every request to the vendor's exchange server needs from the settings.
// The settings object fills it: baseUrl from "Адрес сервера обмена" (item
// "Params"), the proxy from the "Internet_" + computer name item (cbUseProxy,
// edtProxyAddress, edtProxyPort, edtProxyUser, edtProxyPassword).
struct HttpOptions
{
    static constexpr const char *DefaultBaseUrl = "http://obmen.example";

    // Scheme, host and optional port (and path prefix) of the exchange server;
    // http and https both work. The request paths are appended to it.
    QString baseUrl = QString::fromLatin1(DefaultBaseUrl);

    bool useProxy = false;
    QString proxyHost;
    int proxyPort = 3128;
    QString proxyUser;
    QString proxyPassword;

    // A request fails when connecting, sending and waiting for the answer to
    // begin takes longer than connectTimeoutMs (the clock restarts while the
    // request body moves), or when the whole exchange takes longer than
    // requestTimeoutMs (downloadTimeoutMs for the update download), so a server
    // that never answers cannot hold an exchange thread forever.
    int connectTimeoutMs = 30000;
    int requestTimeoutMs = 120000;
    int downloadTimeoutMs = 900000;

    // The largest download taken (the update archive): a bigger one is cut
    // off as soon as it passes the mark, and the download fails.
    qint64 maxDownloadBytes = 256LL * 1024 * 1024;
};
