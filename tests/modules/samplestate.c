/* A sample game-state module: it appends every state it hears, as "name=value" lines, to
   "samplestate.txt" in the user folder (which it learns from the state "userdatadir"; lines heard
   before are kept until then), and it takes the state "mute" over from the game. Built with the
   project for the tests; it is not part of the game's assets. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/platform/gamestatemodule.h"


typedef struct Sample
{
    TGameStateModuleTable table;
    char* path;     /* the record file, once the folder is known */
    char* pending;  /* lines heard before that */
    size_t pendingSize;
    int muted;
    unsigned heard;
    char answer[32];
} Sample;

static void Keep(Sample* sample, const char* line)
{
    size_t size = strlen(line);
    char* grown = realloc(sample->pending, sample->pendingSize + size + 1);
    if (!grown)
        return;
    memcpy(grown + sample->pendingSize, line, size + 1);
    sample->pending = grown;
    sample->pendingSize += size;
}

static void Flush(Sample* sample)
{
    FILE* out = sample->path ? fopen(sample->path, "a") : NULL;
    if (!out)
        return;
    if (sample->pending)
        fputs(sample->pending, out);
    fclose(out);
    free(sample->pending);
    sample->pending = NULL;
    sample->pendingSize = 0;
}

static void LearnFolder(Sample* sample, const char* folder)
{
    static const char file[] = "/samplestate.txt";
    free(sample->path);
    sample->path = malloc(strlen(folder) + sizeof file);
    if (sample->path) {
        strcpy(sample->path, folder);
        strcat(sample->path, file);
    }
}

static int OnSetState(void* context, const char* name, const char* value)
{
    Sample* sample = context;
    size_t size = strlen(name) + strlen(value) + 3;
    char* line = malloc(size);
    if (line) {
        snprintf(line, size, "%s=%s\n", name, value);
        Keep(sample, line);
        free(line);
    }
    ++sample->heard;
    if (strcmp(name, "userdatadir") == 0)
        LearnFolder(sample, value);
    Flush(sample);
    if (strcmp(name, "mute") == 0) {
        sample->muted = atoi(value) != 0;
        return 1;
    }
    return 0;
}

static int QueryMuteGame(void* context) { return ((Sample*)context)->muted; }

static const char* GetState(void* context, const char* name, const char* value)
{
    Sample* sample = context;
    if (strcmp(name, "samplestate.heard") != 0)
        return NULL;
    snprintf(sample->answer, sizeof sample->answer, "%u", sample->heard);
    return sample->answer;
}

TGameStateModuleTable* CreateHandler(void)
{
    Sample* sample = calloc(1, sizeof *sample);
    if (!sample)
        return NULL;
    sample->table.context = sample;
    sample->table.onSetState = OnSetState;
    sample->table.queryMuteGame = QueryMuteGame;
    sample->table.getState = GetState;
    return &sample->table;
}

void DestroyHandler(TGameStateModuleTable* table)
{
    Sample* sample = table->context;
    free(sample->path);
    free(sample->pending);
    free(sample);
}
