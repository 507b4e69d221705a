#pragma once

#include <string_view>

// The files that are built into the program. This folder's CMakeLists.txt says where each comes from.
namespace Embedded {

std::string_view PageTemplate();
std::string_view Logo();
std::string_view Stylesheet();
std::string_view LatoRegular();
std::string_view LatoBold();
std::string_view DroidSansMono();

std::string_view ShellScript();
std::string_view StatusScript();
std::string_view SetupScript();
std::string_view AboutScript();

std::string_view Manual();
std::string_view Changelog();
std::string_view Terms();
std::string_view LibraryNotices();
std::string_view LatoLicence();
std::string_view DroidLicence();
std::string_view LucideLicence();

}  // namespace Embedded
