// Export macro of the analyser library vesk.
#pragma once

#ifndef VESK_API
#if defined(_WIN32)
#if defined(VESK_BUILD)
#define VESK_API __declspec(dllexport)
#else
#define VESK_API __declspec(dllimport)
#endif
#else
#define VESK_API __attribute__((visibility("default")))
#endif
#endif
