/*
 * Splits minutes into hours and a rest, leaving out the part that is zero.
 */
#include "utils/duration_format.h"

#include <algorithm>

namespace melliwax {

std::string formatDuration(AppLanguage language, int minutes) {
  const bool chinese = language == AppLanguage::chinese;
  const int total = std::max(minutes, 0);
  const int hours = total / 60;
  const int rest = total % 60;
  const std::string hoursText = std::to_string(hours) + (chinese ? " 小时" : " hr");
  const std::string restText = std::to_string(rest) + (chinese ? " 分钟" : " min");
  // Tested before the rest, so 0 gives "0 min", while 120 gives "2 hr" and 90 gives "1 hr 30 min".
  if (hours < 1) return restText;
  if (rest == 0) return hoursText;
  return hoursText + " " + restText;
}

}  // namespace melliwax
