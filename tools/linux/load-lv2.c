/* Loads an LV2 plug-in library as a host does (every symbol bound at once), lists the
   plug-ins and UIs its entry points describe, and starts and stops each plug-in once.
   Plain C against the C library alone, so that it runs in a bare root.
     load-lv2 <library> <bundle folder> */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct
{
    const char* URI;
    void* data;
} Feature;

typedef struct
{
    void* handle;
    uint32_t (*map) (void* handle, const char* uri);
} UridMap;

typedef struct
{
    uint32_t context, subject, key, size, type;
    const void* value;
} Option;

typedef struct
{
    const char* URI;
    void* (*instantiate) (const void* descriptor, double rate, const char* bundle, const Feature* const* features);
    void (*connect_port) (void* instance, uint32_t port, void* data);
    void (*activate) (void* instance);
    void (*run) (void* instance, uint32_t frames);
    void (*deactivate) (void* instance);
    void (*cleanup) (void* instance);
    const void* (*extension_data) (const char* uri);
} Descriptor;

typedef struct
{
    const char* URI;
} UiDescriptor;

enum { maxUris = 512 };
static const char* uris[maxUris];
static uint32_t uriCount = 0;

/* URIs mapped to 1, 2, 3... in the order first asked for. */
static uint32_t mapUri (void* handle, const char* uri)
{
    (void) handle;
    for (uint32_t i = 0; i < uriCount; ++i)
        if (strcmp (uris[i], uri) == 0)
            return i + 1;
    if (uriCount == maxUris)
        return 0;
    uris[uriCount] = strdup (uri);
    return ++uriCount;
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf (stderr, "usage: load-lv2 <library> <bundle folder>\n");
        return 2;
    }
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
    {
        fprintf (stderr, "load-lv2: %s\n", dlerror());
        return 1;
    }
    const Descriptor* (*plugins) (uint32_t) = (const Descriptor* (*) (uint32_t)) dlsym (library, "lv2_descriptor");
    const UiDescriptor* (*uis) (uint32_t) = (const UiDescriptor* (*) (uint32_t)) dlsym (library, "lv2ui_descriptor");
    if (plugins == NULL)
    {
        fprintf (stderr, "load-lv2: no lv2_descriptor\n");
        return 1;
    }

    /* What a host gives: a URI map, blocks of a bounded length, and that length (1024). */
    UridMap map = { NULL, mapUri };
    const int32_t maxBlockLength = 1024;
    const Option options[] = {
        { 0, 0, mapUri (NULL, "http://lv2plug.in/ns/ext/buf-size#maxBlockLength"), sizeof (int32_t),
          mapUri (NULL, "http://lv2plug.in/ns/ext/atom#Int"), &maxBlockLength },
        { 0, 0, 0, 0, 0, NULL },
    };
    const Feature mapFeature = { "http://lv2plug.in/ns/ext/urid#map", &map };
    const Feature bounded = { "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", NULL };
    const Feature optionsFeature = { "http://lv2plug.in/ns/ext/options#options", (void*) options };
    const Feature* features[] = { &mapFeature, &bounded, &optionsFeature, NULL };
    int count = 0;
    for (uint32_t i = 0;; ++i)
    {
        const Descriptor* d = plugins (i);
        if (d == NULL)
            break;
        void* instance = d->instantiate (d, 48000.0, argv[2], features);
        printf ("plugin %s: %s\n", d->URI, instance != NULL ? "started" : "did not start");
        if (instance == NULL)
            return 1;
        d->cleanup (instance);
        ++count;
    }
    for (uint32_t i = 0; uis != NULL; ++i)
    {
        const UiDescriptor* d = uis (i);
        if (d == NULL)
            break;
        printf ("ui %s\n", d->URI);
    }
    dlclose (library);
    return count > 0 ? 0 : 1;
}
