// Version strings the factory reports for both classes.
#pragma once

#define ZORVANI_VERSION_STR "4.000.906.0"
#define ZORVANI_VENDOR "Zorvani"
#define ZORVANI_URL "https://zorvani.example"
#define ZORVANI_EMAIL "mailto:support@zorvani.example"
