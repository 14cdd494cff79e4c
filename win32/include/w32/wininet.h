// WININET: HTTP and HTTPS GET requests.  A session (InternetOpen) keeps the agent, the proxy mode
// and the time-outs; InternetOpenUrl sends the request and returns once the answer's headers are
// in, the body is then pulled with InternetReadFile.  Server certificates are checked against the
// host's certificate store (the environment's SSL_CERT_FILE, when set, names the bundle to trust
// instead).  Only http: and https: addresses are taken; redirects are followed to https: only.
#pragma once
#include "types.h"

typedef void* HINTERNET;
typedef HINTERNET* LPHINTERNET;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT    1
#define INTERNET_OPEN_TYPE_PROXY     3

#define INTERNET_CONNECTION_MODEM      0x01
#define INTERNET_CONNECTION_LAN        0x02
#define INTERNET_CONNECTION_PROXY      0x04
#define INTERNET_CONNECTION_CONFIGURED 0x40

#define INTERNET_FLAG_RELOAD          0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE  0x04000000
#define INTERNET_FLAG_PRAGMA_NOCACHE  0x00000100
#define INTERNET_FLAG_SECURE          0x00800000

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_SEND_TIMEOUT    5

#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE    19
#define HTTP_QUERY_FLAG_NUMBER    0x20000000

#define INTERNET_ERROR_BASE                   12000
#define ERROR_INTERNET_TIMEOUT                12002
#define ERROR_INTERNET_EXTENDED_ERROR         12003
#define ERROR_INTERNET_INTERNAL_ERROR         12004
#define ERROR_INTERNET_INVALID_URL            12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME    12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED      12007
#define ERROR_INTERNET_INVALID_OPTION         12009
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE  12018
#define ERROR_INTERNET_CANNOT_CONNECT         12029
#define ERROR_INTERNET_CONNECTION_ABORTED     12030
#define ERROR_INTERNET_CONNECTION_RESET       12031
#define ERROR_INTERNET_SEC_CERT_CN_INVALID    12038
#define ERROR_INTERNET_INVALID_CA             12045
#define ERROR_HTTP_HEADER_NOT_FOUND           12150
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157

W32_API BOOL WINAPI InternetGetConnectedState(LPDWORD lpdwFlags, DWORD dwReserved);
W32_API HINTERNET WINAPI InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                                       DWORD dwFlags);
W32_API BOOL WINAPI InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);
W32_API HINTERNET WINAPI InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                                          DWORD dwFlags, DWORD_PTR dwContext);
W32_API BOOL WINAPI HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                                   LPDWORD lpdwIndex);
W32_API BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                                     LPDWORD lpdwNumberOfBytesRead);
W32_API BOOL WINAPI InternetCloseHandle(HINTERNET hInternet);
