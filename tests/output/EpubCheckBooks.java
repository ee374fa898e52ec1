// epubcheck on every book named on the command line, in one Java machine: epubcheck's start
// costs seconds, each further book a fraction of one. Prints what the command line prints for
// each book and ends with status 1 when any book fails.
// java -cp /usr/share/java/epubcheck.jar EpubCheckBooks.java BOOK...

import com.adobe.epubcheck.tool.EpubChecker;

public class EpubCheckBooks {
    public static void main(String[] args) {
        int failed = 0;
        for (String book : args)
            if (new EpubChecker().run(new String[] {"-q", book}) != 0) failed++;
        System.exit(failed == 0 ? 0 : 1);
    }
}
