// ODB++ job archives: reading, writing, text and line tokens.
export type { ArchiveEntry, ArchiveFile, ArchiveLimits, ArchiveStageCallback, ReadArchiveOptions } from "./types";
export { DEFAULT_ARCHIVE_LIMITS, normalizeEntryPath, UNREAD_MEMBER } from "./types";
export { expandCompressedMembers, plainMemberPath, readArchive, readTgzEntries, writeArchive } from "./archive";
export { gunzipWithStages } from "./gzip";
export { buildUstarArchive, readTarNumber, safeArchivePath, scanTarEntries } from "./tar";
export { readZipEntries } from "./zip";
export { decodeMemberName, encodeText, entryText, tokenizeLine } from "./text";
