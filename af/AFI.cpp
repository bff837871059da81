/* AFI.cpp: small text services: return-code names, the current UTC time and
 * its text form, and the names of IGES unit codes. */
#include <string.h>
#include <time.h>

#include "af_check.h"

const char *AF_ReturnCodeName(int code) {
  switch (code) {
    case AF_SUCCESS: return "AF_SUCCESS";
    case AF_FAILURE: return "AF_FAILURE";
    case AF_ILLEGAL_INPUT: return "AF_ILLEGAL_INPUT";
    case AF_CANCEL: return "AF_CANCEL";
    case AF_OUT_OF_MEMORY: return "AF_OUT_OF_MEMORY";
    case AF_ILLEGAL_KNOTS: return "AF_ILLEGAL_KNOTS";
    case AF_ILLEGAL_CVS: return "AF_ILLEGAL_CVS";
    case AF_ILLEGAL_NURB: return "AF_ILLEGAL_NURB";
    case AF_UNABLE_TO_WRITE: return "AF_UNABLE_TO_WRITE";
    case AF_UNABLE_TO_READ: return "AF_UNABLE_TO_READ";
    case AF_UNABLE_TO_SEEK: return "AF_UNABLE_TO_SEEK";
    case AF_END_OF_FILE: return "AF_END_OF_FILE";
    case AF_CRC_FAILED: return "AF_CRC_FAILED";
    case AF_UNEXPECTED_VALUE: return "AF_UNEXPECTED_VALUE";
    case AF_NOT_ASCII_FILE: return "AF_NOT_ASCII_FILE";
    case AF_NOT_SUPPORTED: return "AF_NOT_SUPPORTED";
    default: return "Unknown return code";
  }
}

/* Current UTC time; every output may be null.  Returns 0, or -1 when the
 * system gives no time (the outputs then hold 1970-01-01 00:00:00). */
int AF_GetCurrentTime(int *year, int *month, int *day, int *hour, int *minute,
                      int *second) {
  if (year) *year = 1970;
  if (month) *month = 1;
  if (day) *day = 1;
  if (hour) *hour = 0;
  if (minute) *minute = 0;
  if (second) *second = 0;
  const time_t now = time(nullptr);
  if (now == (time_t)-1) return -1;
  struct tm tmv;
  if (!gmtime_r(&now, &tmv)) return -1;
  int y = tmv.tm_year;
  if (y < 200) y += 1900;
  if (y < 1970) y += 100;
  if (year) *year = y;
  if (month) *month = tmv.tm_mon + 1;
  if (day) *day = tmv.tm_mday;
  if (hour) *hour = tmv.tm_hour;
  if (minute) *minute = tmv.tm_min;
  if (second) *second = tmv.tm_sec;
  return 0;
}

static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/* "18 Mar 1997 14:25:01".  sTime needs room for 21 characters and the
 * terminator.  Returns 0 or AF_ILLEGAL_INPUT (sTime left empty). */
int AF_FormatTime(int year, int month, int date, int hour, int minute,
                  int second, char *sTime) {
  AF_CHECK(!(!sTime));
  sTime[0] = 0;
  AF_CHECK(!(year < 0 || year > 9999 || month < 1 || month > 12 || date < 1 || date > 31));
  AF_CHECK(!(hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59));
  snprintf(sTime, 32, "%d %s %4d %02d:%02d:%02d", date, kMonths[month - 1], year, hour,
           minute, second);
  return 0;
}

static const char *const kUnitNames[12][4] = {
    {"unit", "units", "Unit", "Units"},
    {"inch", "inches", "Inch", "Inches"},
    {"millimeter", "millimeters", "Millimeter", "Millimeters"},
    {"user unit", "user units", "User unit", "User units"},
    {"foot", "feet", "Foot", "Feet"},
    {"mile", "miles", "Mile", "Miles"},
    {"meter", "meters", "Meter", "Meters"},
    {"kilometer", "kilometers", "Kilometer", "Kilometers"},
    {"mil", "mils", "Mil", "Mils"},
    {"micron", "microns", "Micron", "Microns"},
    {"centimeter", "centimeters", "Centimeter", "Centimeters"},
    {"microinch", "microinches", "Microinch", "Microinches"},
};

/* Copies the unit's name in the chosen form (at most 12 characters).  A code
 * outside 0..11 leaves sUnitName unchanged.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetUnitName(int capitalised, int singular, int unit_code,
                   char *sUnitName) {
  AF_CHECK(!(!sUnitName));
  if (unit_code < 0 || unit_code > 11) return 0;
  const int form = (capitalised ? 2 : 0) + (singular ? 0 : 1);
  strcpy(sUnitName, kUnitNames[unit_code][form]);
  return 0;
}
