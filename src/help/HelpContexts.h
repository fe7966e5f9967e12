#pragma once
// Help context numbers, one page of the help window each.
namespace qvx {

inline constexpr int kHelpContents = 1009;         // getting started
inline constexpr int kHelpFaq = 911;               // frequently asked questions
inline constexpr int kHelpTroubleshooting = 10000; // modem and fax problem solver
inline constexpr int kHelpSupport = 1025;          // technical support
inline constexpr int kHelpLogCleanup = 21071;      // fax log cleanup utility
inline constexpr int kHelpFaxViewer = 1021;        // the fax viewer window

}  // namespace qvx
