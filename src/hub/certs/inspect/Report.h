#pragma once

#include <string>

#include "hub/certs/inspect/Item.h"

// The items of an inspection in words, for the console and for the web page.
namespace CertInspect {

// The number of failed checks.
size_t CountProblems(const ItemList& items);

// The verdict in one sentence.
std::string SummaryLine(const ItemList& items);

std::string ItemsToText(const ItemList& items);
std::string ItemsToJson(const ItemList& items);
std::string CheckToJson(const Check& check);

}  // namespace CertInspect
