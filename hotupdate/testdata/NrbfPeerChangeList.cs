// The folder-difference records, in their own assembly "ZaduzoRide".
using System;

namespace ChangeList
{
    [Serializable]
    public class FileCollection
    {
        public string[] Folders;
        public string[] Files;
        public string[] Extensions;
        public FileCollection(string[] fo, string[] fi, string[] e = null) { Folders = fo; Files = fi; Extensions = e; }
    }

    [Serializable]
    public class ChangeList
    {
        public string PathFrom;
        public string PathTo;
        public FileCollection Create;
        public FileCollection Delete;
        public FileCollection Modify;
        public ChangeList(string pf, string pt, string[] cfo, string[] cfi, string[] d, string[] m)
        {
            PathFrom = pf; PathTo = pt;
            Create = new FileCollection(cfo, cfi);
            Delete = new FileCollection(null, d);
            Modify = new FileCollection(null, m);
        }
        public ChangeList(string pf, string pt, FileCollection c, FileCollection d, FileCollection m)
        {
            PathFrom = pf; PathTo = pt; Create = c; Delete = d; Modify = m;
        }
    }
}
